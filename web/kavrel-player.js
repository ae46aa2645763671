// SPDX-License-Identifier: MIT
// <kavrel-player src="x.flc">: plays an FLI or FLC animation in a canvas,
// decoded by kavrel.wasm. Attributes: speed (file | classic), autoplay, loop,
// scale (fit | 1 | 2 | 3), aspect (square | correct). Events: load, frame,
// error. Methods: play(), pause(), step(n), seek(frame), open(bytes or Blob).
// A file that carries sound plays it at the file's speed (see kavrel-sound.js);
// the `muted` property and the bar's sound button (M) turn it off.
import { Animation } from './kavrel-decoder.js';
import { SoundOut } from './kavrel-sound.js';

const CLASSIC_MS = 55;  // the classic system tick: about 18 frames a second
const LONGEST_MS = 65535;
const POSITION_MS = 1000;  // the position text's pace while playing

const STYLE = `
:host { display: inline-block; position: relative; background: #000; color: #ddd;
  font: 13px sans-serif; outline-offset: 2px; }
:host([scale="fit"]) { display: block; }
canvas { display: block; image-rendering: pixelated; margin: auto; }
.bar { display: flex; gap: 4px; align-items: center; padding: 3px; background: #222; flex-wrap: wrap; }
.bar button, .bar select { font: inherit; background: #333; color: inherit; border: 1px solid #555;
  border-radius: 3px; padding: 1px 6px; }
.pos { margin-left: auto; padding: 0 4px; white-space: nowrap; font-variant-numeric: tabular-nums;
  overflow: hidden; }
.pos.sized { contain: strict; }
.msg { padding: 8px; color: #f88; white-space: pre-wrap; }
.msg:empty { display: none; }
`;

const BAR = `
<button part="first" data-do="first" title="First frame (Home)">&#x21E4;</button>
<button part="back" data-do="back" title="Step back (Left)">&#x25C0;&#xFE0E;|</button>
<button part="play" data-do="play" title="Play / pause (Space)">&#x25B6;&#xFE0E;</button>
<button part="forward" data-do="forward" title="Step forward (Right)">|&#x25B6;&#xFE0E;</button>
<button part="sound" data-do="sound" title="Sound (M)" hidden>&#x1F50A;</button>
<select part="speed" title="Speed"><option value="file">file speed</option><option value="classic">classic</option></select>
<button part="fullscreen" data-do="fullscreen" title="Fullscreen (F)">&#x21F1;</button>
<span class="pos" part="position"></span>`;

export class KavrelPlayer extends HTMLElement {
  static observedAttributes = ['src', 'speed', 'scale', 'aspect'];

  constructor() {
    super();
    const root = this.attachShadow({ mode: 'open' });
    root.innerHTML = `<style>${STYLE}</style><canvas part="canvas" width="0" height="0"></canvas>` +
      `<div class="msg" part="message"></div><div class="bar" part="bar">${BAR}</div>`;
    this.canvas = root.querySelector('canvas');
    // Opaque: composited without blending. Desynchronized: a frame reaches
    // the compositor without a pass through the page's rendering.
    // willReadFrequently asks for a canvas kept in memory, not on the GPU:
    // every pixel comes from the CPU, and each frame saves an upload through
    // the GPU process.
    this.ctx = this.canvas.getContext('2d', { alpha: false, desynchronized: true, willReadFrequently: true });
    this.message = root.querySelector('.msg');
    this.bar = root.querySelector('.bar');
    this.position = root.querySelector('.pos');
    this.playButton = root.querySelector('[data-do="play"]');
    this.speedSelect = root.querySelector('select');
    this.soundButton = root.querySelector('[data-do="sound"]');
    this.sound = new SoundOut(() => { if (this.running) this.play(); });
    this.quiet = false;  // muted
    this.sounding = false;  // the timer follows the sound scheduled
    this.anim = null;
    this.timer = 0;
    this.running = false;  // between play() and pause(), or the end without loop
    this.job = 0;  // bumped by each open, step and seek: a slower one still running gives up
    // Frames the timer played and the time spent in its callbacks: the CPU figure.
    this.stats = { frames: 0, busyMs: 0 };
    this.bar.addEventListener('mousedown', (e) => { if (e.target.tagName === 'BUTTON') e.preventDefault(); });
    this.bar.addEventListener('click', (e) => this.command(e.target.closest('button')?.dataset.do));
    this.speedSelect.addEventListener('change', () => this.setAttribute('speed', this.speedSelect.value));
    this.addEventListener('keydown', (e) => this.key(e));
    this.relayout = () => this.layout();
    // The canvas holds device pixels: its backing store follows the size it
    // is shown at, so the browser never rescales the picture.
    this.sizer = new ResizeObserver(([entry]) => this.deviceSize(entry));
    try {
      this.sizer.observe(this.canvas, { box: 'device-pixel-content-box' });
    } catch {
      this.sizer.observe(this.canvas);  // no device-pixel box: the CSS size times the ratio
    }
  }

  // The page's listeners are held only while the element is in the page, so
  // that a removed element can be collected with its decoder.
  connectedCallback() {
    if (!this.hasAttribute('tabindex')) this.tabIndex = 0;
    this.speedSelect.value = this.speedMode();
    this.sound.attach();
    document.addEventListener('fullscreenchange', this.relayout);
    window.addEventListener('resize', this.relayout);
  }

  disconnectedCallback() {
    this.pause();
    this.sound.close();
    document.removeEventListener('fullscreenchange', this.relayout);
    window.removeEventListener('resize', this.relayout);
  }

  attributeChangedCallback(name, _before, value) {
    if (name === 'src' && value) this.load(value);
    else if (name === 'speed') {
      this.speedSelect.value = this.speedMode();
      if (this.running) this.play();  // the next frame at the new pace
    } else this.layout();
  }

  // The file's own pace unless speed="classic"; see period().
  speedMode() { return this.getAttribute('speed') === 'classic' ? 'classic' : 'file'; }

  // Milliseconds the frame on show lasts: its own delay when its frame
  // header gives one, else the header's speed (in a file with sound: a
  // chunk's length) as the decoder gives it, or
  // the classic tick when asked for or when the file gives none.
  period() {
    const a = this.anim;
    if (!a || this.speedMode() === 'classic') return CLASSIC_MS;
    const ms = a.soundPeriodMs || a.delayMs || a.speedMs;
    return ms <= 0 ? CLASSIC_MS : Math.min(ms, LONGEST_MS);
  }

  get frame() { return this.anim ? this.anim.picture : 0; }
  get frames() { return this.anim ? this.anim.pictures : 0; }
  get playing() { return this.running; }

  async load(url) {
    const job = ++this.job;
    let bytes;
    try {
      const response = await fetch(new URL(url, document.baseURI));
      if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
      bytes = await response.arrayBuffer();
    } catch (e) {
      if (job === this.job) this.fail(`Can't load '${url}': ${e.message}`);
      return;
    }
    if (job === this.job) await this.open(bytes, url);
  }

  // Plays `data` (ArrayBuffer, typed array or Blob); `name` is for messages.
  async open(data, name = data?.name ?? 'file') {
    const job = ++this.job;
    this.close();
    let anim;
    try {
      const bytes = data instanceof Blob ? await data.arrayBuffer() : data;
      anim = await Animation.open(bytes);
    } catch (e) {
      if (job === this.job) this.fail(`Can't open file '${name}': ${e.message}`);
      return;
    }
    if (job !== this.job) return anim.close();
    this.anim = anim;
    this.name = name;
    this.message.textContent = '';
    const { width: w, height: h } = anim;
    this.image = w && h ? this.ctx.createImageData(w, h) : null;
    this.rgba = this.image ? new Uint32Array(this.image.data.buffer) : null;
    this.lut = new Uint32Array(256);
    this.soundButton.hidden = !anim.soundRate;
    this.sizePosition(anim.pictures);
    this.layout();
    // The size it is shown at now; the observer follows later changes, and
    // gives the exact device pixels where the ratio is not whole.
    const box = this.canvas.getBoundingClientRect();
    if (box.width > 0 && box.height > 0)
      this.fitCanvas(Math.round(box.width * devicePixelRatio), Math.round(box.height * devicePixelRatio));
    else this.fitCanvas(w, h);
    if (!this.advance(1, false)) return;
    this.dispatchEvent(new CustomEvent('load', { detail: { width: w, height: h, frames: anim.pictures } }));
    this.frameEvent();
    if (this.hasAttribute('autoplay')) this.play();
  }

  close() {
    this.pause();
    if (this.anim) this.anim.close();
    this.anim = null;
  }

  // Shows why nothing plays and fires `error`.
  fail(reason) {
    this.close();
    this.message.textContent = reason;
    this.position.textContent = '';
    this.dispatchEvent(new CustomEvent('error', { detail: { reason } }));
  }

  // With sound, from the sound of the frame on show.
  play() {
    if (!this.anim) return;
    clearTimeout(this.timer);
    this.running = true;
    this.sound.stop();
    const a = this.anim;
    this.sounding = a.soundRate > 0 && this.speedMode() === 'file' && !this.quiet && this.sound.ready;
    if (this.sounding) {
      this.timer = setTimeout(() => this.tick(), this.sound.queue(a.sound, a.soundRate, a.soundPeriodMs));
    } else {
      this.due = performance.now() + this.period();
      this.timer = setTimeout(() => this.tick(), this.period());
    }
    this.showPosition();
  }

  pause() {
    clearTimeout(this.timer);
    this.timer = 0;
    this.running = false;
    this.sound.stop();
    if (this.anim) this.showPosition();
  }

  // One frame on the timer; the next is due one period after this one was,
  // or at once when the page fell behind (one frame, not a burst).
  tick() {
    const start = performance.now();
    this.timer = 0;
    if (!this.advance(1)) return;
    this.stats.frames++;
    const a = this.anim;
    if (!this.hasAttribute('loop') && a.picture === a.pictures) {
      this.pause();
    } else if (this.running && this.timer === 0 && this.sounding) {
      this.timer = setTimeout(() => this.tick(), this.sound.queue(a.sound, a.soundRate, a.soundPeriodMs));
    } else if (this.running && this.timer === 0) {  // unless a frame listener paused or played anew
      this.due = Math.max(this.due + this.period(), start);
      this.timer = setTimeout(() => this.tick(), this.due - start);
    }
    this.stats.busyMs += performance.now() - start;
  }

  // n frames forward, n below 0 back (before the first comes the last); pauses.
  async step(n = 1) {
    this.pause();
    const a = this.anim;
    n = Math.trunc(Number(n)) || 0;
    if (!a || n === 0) return;
    const count = a.pictures;
    const target = ((((a.picture - 1 + n) % count) + count) % count) + 1;
    if (n > 0 && n < count) {
      ++this.job;
      this.advance(n);
    } else {
      await this.seek(target);
    }
  }

  // Shows picture `frame` (1 to N). The format plays forward only, so an
  // earlier picture is decoded again from the first frame, in slices that
  // leave the page responsive.
  async seek(frame) {
    const a = this.anim;
    if (!a) return;
    const target = Math.min(Math.max(Math.trunc(Number(frame)) || 1, 1), a.pictures);
    const job = ++this.job, playing = this.playing;
    this.pause();  // the timer waits while the picture is sought
    try {
      if (a.frame > a.pictures || a.frame > target) a.first();
      let slice = performance.now();
      while (a.frame < target) {
        a.next();
        if (performance.now() - slice > 30) {
          await new Promise((resolve) => setTimeout(resolve));
          if (job !== this.job || a !== this.anim) return;
          slice = performance.now();
        }
      }
    } catch (e) {
      return this.fail(`Can't read frame: ${e.message}`);
    }
    this.paint(true);
    this.frameEvent();
    if (playing) this.play();
  }

  // Decodes n frames and paints them, then fires `frame` unless told not
  // to; false when the decoder failed.
  advance(n, announce = true) {
    const a = this.anim;
    let palette = false;
    try {
      for (let i = 0; i < n; ++i) palette = a.next() || palette;
    } catch (e) {
      this.fail(`Can't read frame: ${e.message}`);
      return false;
    }
    this.paint(palette || n > 1);
    if (announce) this.frameEvent();
    return true;
  }

  frameEvent() {
    this.showPosition();
    this.dispatchEvent(new CustomEvent('frame', { detail: { frame: this.frame, frames: this.frames } }));
  }

  // The position text takes the width of its longest value, so the bar
  // keeps its width, and is contained: its changes lay out and paint
  // nothing around it.
  sizePosition(frames) {
    const p = this.position;
    p.classList.remove('sized');
    p.style.width = p.style.height = '';
    p.textContent = `frame ${frames} of ${frames}`;
    const box = p.getBoundingClientRect();
    if (box.width > 0) {
      p.style.width = `${Math.ceil(box.width)}px`;
      p.style.height = `${Math.ceil(box.height)}px`;
      p.classList.add('sized');
    }
  }

  // The bar's text, touched only where it changes: each change costs the
  // page a pass through style, layout, paint and the compositor, more than
  // a frame of the canvas does. While playing it follows once a second, as
  // a video player's clock; paused, stepped or sought, it is exact at once.
  showPosition() {
    const text = `frame ${this.frame} of ${this.frames}`, now = performance.now();
    if (this.position.textContent !== text && (!this.running || !(now - this.shownAt < POSITION_MS))) {
      this.position.textContent = text;
      this.shownAt = now;
    }
    const glyph = this.running ? '\u275A\u275A' : '\u25B6\uFE0E';
    if (this.playButton.textContent !== glyph) this.playButton.textContent = glyph;
    const speaker = this.quiet ? '\u{1F507}' : '\u{1F50A}';
    if (this.soundButton.textContent !== speaker) this.soundButton.textContent = speaker;
  }

  // The canvas at `w` x `h` device pixels, with the maps from its columns
  // and rows to the picture's: source = floor(x * W / DW), as the window
  // stretches. At the picture's own size no map is needed.
  fitCanvas(w, h) {
    const a = this.anim;
    if (!a || !this.image || w <= 0 || h <= 0) return;
    if (this.canvas.width !== w) this.canvas.width = w;
    if (this.canvas.height !== h) this.canvas.height = h;
    if (w === a.width && h === a.height) {
      this.shown = null;
    } else {
      this.shown = this.ctx.createImageData(w, h);
      this.shownRgba = new Uint32Array(this.shown.data.buffer);
      this.cols = Int32Array.from({ length: w }, (_, x) => Math.floor((x * a.width) / w));
      this.rows = Int32Array.from({ length: h }, (_, y) => Math.floor((y * a.height) / h));
    }
    this.paint(true, true);
  }

  // The device box is exact where the CSS size times the ratio falls between
  // pixels; where it disagrees with the ratio by more than that (an emulated
  // ratio), the ratio is taken.
  deviceSize(entry) {
    const d = entry.devicePixelContentBoxSize?.[0];
    let w = Math.round(entry.contentRect.width * devicePixelRatio);
    let h = Math.round(entry.contentRect.height * devicePixelRatio);
    if (d && Math.abs(d.inlineSize - w) <= 1 && Math.abs(d.blockSize - h) <= 1) [w, h] = [d.inlineSize, d.blockSize];
    if (w !== this.canvas.width || h !== this.canvas.height) this.fitCanvas(w, h);
  }

  // The changed rectangle through the palette table (a hi-colour file's in
  // its own colours); the whole picture when the palette changed (or several
  // frames went by). `again` paints the picture as it is, without reading the
  // colours anew.
  paint(whole, again = false) {
    const a = this.anim;
    if (!this.image) return;
    const w = a.width, h = a.height;
    if (whole && !again) {
      const pal = a.palette, lut = this.lut;
      for (let i = 0; i < 256; ++i)
        lut[i] = 0xff000000 | (pal[4 * i] << 16) | (pal[4 * i + 1] << 8) | pal[4 * i + 2];
    }
    let [x0, y0, x1, y1] = whole ? [0, 0, w - 1, h - 1] : a.rect;
    if (y0 > y1) return;  // every pixel write widens the rows: none was written
    if (x0 > x1) [x0, x1] = [x1, x0];
    x0 = Math.max(x0, 0); y0 = Math.max(y0, 0);
    x1 = Math.min(x1, w - 1); y1 = Math.min(y1, h - 1);
    if (x0 > x1 || y0 > y1) return;
    if (!again && a.depth !== 8) {
      const bytes = this.image.data;
      for (let y = y0; y <= y1; ++y) bytes.set(a.rgbaRow(y).subarray(4 * x0, 4 * x1 + 4), 4 * (y * w + x0));
    } else if (!again) {
      const px = a.pixels, lut = this.lut, out = this.rgba, stride = a.stride;
      for (let y = y0; y <= y1; ++y) {
        const src = (h - 1 - y) * stride, dst = y * w;
        for (let x = x0; x <= x1; ++x) out[dst + x] = lut[px[src + x]];
      }
    }
    if (this.shown) this.paintScaled(x0, y0, x1, y1);
    else this.ctx.putImageData(this.image, 0, 0, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
  }

  // Columns x0..x1 and rows y0..y1 of the picture onto the device pixels
  // whose source they are; a row that repeats the one above is copied.
  paintScaled(x0, y0, x1, y1) {
    const w = this.anim.width, h = this.anim.height, dw = this.shown.width, dh = this.shown.height;
    const first = (v, n, dn) => Math.floor((v * dn + n - 1) / n);  // the least X with floor(X * n / dn) >= v
    const X0 = first(x0, w, dw), X1 = first(x1 + 1, w, dw) - 1;
    const Y0 = first(y0, h, dh), Y1 = first(y1 + 1, h, dh) - 1;
    if (X0 > X1 || Y0 > Y1) return;
    const src = this.rgba, out = this.shownRgba, cols = this.cols, rows = this.rows;
    for (let Y = Y0; Y <= Y1; ++Y) {
      const dst = Y * dw;
      if (Y > Y0 && rows[Y] === rows[Y - 1]) {
        out.copyWithin(dst + X0, dst - dw + X0, dst - dw + X1 + 1);
        continue;
      }
      const row = rows[Y] * w;
      for (let X = X0; X <= X1; ++X) out[dst + X] = src[row + cols[X]];
    }
    this.ctx.putImageData(this.shown, 0, 0, X0, Y0, X1 - X0 + 1, Y1 - Y0 + 1);
  }

  layout() {
    const a = this.anim, s = this.canvas.style;
    if (!a) return;
    const correct = this.getAttribute('aspect') === 'correct';
    const w = correct ? a.shownWidth : a.width, h = correct ? a.shownHeight : a.height;
    s.aspectRatio = w && h ? `${w} / ${h}` : '';
    // Sizes are whole device pixels, so that the canvas's pixels are the screen's.
    const r = devicePixelRatio, px = (device) => `${device / r}px`;
    if (document.fullscreenElement === this) {
      const k = Math.min(window.innerWidth / w, (window.innerHeight - this.bar.offsetHeight) / h);
      s.width = px(Math.floor(w * k * r));
      s.height = px(Math.floor(h * k * r));
    } else if (this.getAttribute('scale') === 'fit') {
      s.width = '100%';
      s.height = 'auto';
    } else {
      const k = [1, 2, 3].includes(Number(this.getAttribute('scale'))) ? Number(this.getAttribute('scale')) : 1;
      s.width = px(Math.round(w * k * r));
      s.height = px(Math.round(h * k * r));
    }
  }

  command(what) {
    if (what === 'play') this.running ? this.pause() : this.play();
    else if (what === 'back') this.step(-1);
    else if (what === 'forward') this.step(1);
    else if (what === 'first') this.seek(1);
    else if (what === 'fullscreen') this.toggleFullscreen();
    else if (what === 'sound') this.toggleSound();
  }

  // Muted or not; playback goes on from the frame on show.
  get muted() { return this.quiet; }
  set muted(on) {
    this.quiet = Boolean(on);
    if (this.running) this.play();
    else if (this.anim) this.showPosition();
  }

  toggleSound() { this.muted = !this.quiet; }

  toggleFullscreen() {
    if (document.fullscreenElement === this) document.exitFullscreen().catch(() => {});
    else this.requestFullscreen?.().catch(() => {});
  }

  key(e) {
    if (e.ctrlKey || e.altKey || e.metaKey || e.target !== this) return;
    const keys = {
      ' ': () => this.command('play'),
      ArrowLeft: () => this.step(-1),
      ArrowRight: () => this.step(1),
      Home: () => this.seek(1),
      End: () => this.seek(this.frames),
      f: () => this.toggleFullscreen(),
      F: () => this.toggleFullscreen(),
      m: () => this.toggleSound(),
      M: () => this.toggleSound(),
    };
    if (!keys[e.key]) return;
    e.preventDefault();
    keys[e.key]();
  }
}

if (!customElements.get('kavrel-player')) customElements.define('kavrel-player', KavrelPlayer);
