// Checked by tsc against the package's declarations, never run.
import { KavrelPlayer } from 'kavrel-player';
import { Animation, loadDecoder, RefusedError } from 'kavrel-player/decoder';

const el: KavrelPlayer = document.createElement('kavrel-player');
el.addEventListener('load', (e) => console.log(e.detail.width * e.detail.height, e.detail.frames));
el.addEventListener('frame', (e) => console.log(e.detail.frame <= e.detail.frames));
el.addEventListener('error', (e) => console.log(e.detail.reason.length));
el.muted = !el.muted;
el.play();
el.pause();
void el.step(-1).then(() => el.seek(el.frames));
void el.open(new Blob([]), 'x.flc');
// @ts-expect-error: seek takes a frame number
void el.seek({});
// @ts-expect-error: the load event's detail has no `reason`
el.addEventListener('load', (e) => e.detail.reason);

export async function frames(bytes: Uint8Array): Promise<number> {
  await loadDecoder(new URL('kavrel.wasm', import.meta.url));
  try {
    const a = await Animation.open(bytes);
    const palette: boolean = a.next();
    const size: number = a.pixels.length + a.palette.length + a.rect[0] + a.soundRate + a.sound.length;
    a.close();
    return palette ? size : a.pictures;
  } catch (e) {
    return e instanceof RefusedError ? -1 : -2;
  }
}
