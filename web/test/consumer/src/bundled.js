// SPDX-License-Identifier: MIT
// The page's bundle: the element and the decoder from the package, and
// kavrel.wasm inside the bundle (esbuild's binary loader).
import 'kavrel-player';
import { loadDecoder } from 'kavrel-player/decoder';
import wasm from 'kavrel-player/kavrel.wasm';

import { play } from './play.js';

window.played = loadDecoder(wasm).then(() => play('demo.flc', 3));
