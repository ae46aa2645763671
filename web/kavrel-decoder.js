// SPDX-License-Identifier: MIT
// Loads kavrel.wasm, the decoder compiled from its own C++ sources, and
// opens animations from bytes in memory. Each animation gets an instance of
// its own: its memory holds the file, the frame buffer and the surface, and
// goes with it.

let compiled = null;

// The compiled decoder: from `source` (bytes, a Response or a URL), or from
// kavrel.wasm beside this module. Compiled once; later calls reuse it.
export function loadDecoder(source) {
  if (compiled) return compiled;
  const from = source ?? new URL('kavrel.wasm', import.meta.url);
  if (from instanceof ArrayBuffer || ArrayBuffer.isView(from)) {
    compiled = WebAssembly.compile(from);
  } else {
    compiled = (async () => {
      const response = from instanceof Response ? from : await fetch(from);
      if (!response.ok) throw new Error(`kavrel.wasm: ${response.status} ${response.statusText}`);
      return WebAssembly.compile(await response.arrayBuffer());
    })();
  }
  compiled.catch(() => { compiled = null; });  // a failed load may be tried again
  return compiled;
}

// A file the decoder refuses: `message` says why.
export class RefusedError extends Error {}

export class Animation {
  // Opens `bytes` (an ArrayBuffer or a Uint8Array). Throws RefusedError.
  static async open(bytes) {
    const module = await loadDecoder();
    const file = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    const env = { emscripten_notify_memory_growth() {} };
    const instance = await WebAssembly.instantiate(module, { env });
    instance.exports._initialize();
    return new Animation(instance.exports, file);
  }

  constructor(api, file) {
    this.api = api;
    const at = api.kv_file(file.length);
    if (at === 0) throw new RefusedError(`the file (${file.length} bytes) does not fit the page's memory`);
    new Uint8Array(api.memory.buffer, at, file.length).set(file);
    this.handle = api.kv_open(at, file.length);
    if (this.handle === 0) throw new RefusedError(this.string(api.kv_error()));
    [this.frames, this.width, this.height, this.aspectx, this.aspecty] =
      new Int32Array(api.memory.buffer, api.kv_fields(this.handle), 5);
    // The header's speed in ms to the nearest (FLI counts 1/70 s), or a file's
    // with sound the sound's period (samples a chunk over the rate); 0 or less: none.
    this.speedMs = api.kv_speed_ms(this.handle);
    // The bits a pixel: 8 (indices through the palette), or 15, 16 or 24.
    this.depth = api.kv_depth(this.handle);
    this.stride = this.width % 8 ? this.width + 8 - this.width % 8 : this.width;
    this.pictures = this.frames > 0 ? this.frames : 1;  // a count of 0 still shows one
    // The size with the pixels in the shape of the file's display (the
    // desktop's Correct aspect): an FLC's aspect fields, else 5:6 for 320 x 200.
    [this.shownWidth, this.shownHeight] = new Int32Array(api.memory.buffer, api.kv_shown_size(this.handle), 2);
    // The sound's rate (0: the file carries none) and a chunk's period in ms.
    this.soundRate = api.kv_sound_rate(this.handle);
    this.soundPeriodMs = api.kv_sound_period_ms(this.handle);
  }

  string(ptr) {
    const bytes = new Uint8Array(this.api.memory.buffer, ptr);
    return new TextDecoder().decode(bytes.subarray(0, bytes.indexOf(0)));
  }

  // Reads the next frame in the player's order. Returns true when a palette
  // chunk was seen. Throws when the read fails.
  next() {
    const r = this.api.kv_next(this.handle);
    if (r < 0) throw new Error("Can't read frame");
    return r === 1;
  }

  // The frame on show's own period in ms, from its frame header (0: none).
  get delayMs() { return this.api.kv_delay_ms(this.handle); }

  // The sound chunk before the frame read last: unsigned 8-bit samples, a
  // copy; empty when none stood there.
  get sound() {
    const n = this.api.kv_sound_count(this.handle);
    if (n === 0) return new Uint8Array(0);
    return new Uint8Array(this.api.memory.buffer, this.api.kv_sound_samples(this.handle), n).slice();
  }

  // Back to the state after open: the next next() reads frame 1.
  first() { this.api.kv_first(this.handle); }

  // Frames read since open or first(); frame_count + 1 is the ring frame.
  get frame() { return this.api.kv_frame(this.handle); }

  // The picture on show, 1 to pictures: after the ring frame it is the first.
  get picture() {
    const f = this.frame;
    return f > this.pictures ? 1 : f;
  }

  // Xmin, Ymin, Xmax, Ymax as the frame left them (not put in order).
  get rect() { return new Int16Array(this.api.memory.buffer, this.api.kv_rect(this.handle), 4); }

  // 256 x (blue, green, red, 0).
  get palette() { return new Uint8Array(this.api.memory.buffer, this.api.kv_palette(this.handle), 1024); }

  // Row y (0 at the top) of a hi-colour picture as width x (red, green,
  // blue, 255), valid until the next call.
  rgbaRow(y) {
    return new Uint8Array(this.api.memory.buffer, this.api.kv_rgba(this.handle, y), 4 * this.width);
  }

  // The pixel rows of an 8-bit file, bottom row first, `stride` bytes each.
  get pixels() {
    return new Uint8Array(this.api.memory.buffer, this.api.kv_pixels(this.handle), this.stride * this.height);
  }

  close() {
    if (this.handle) this.api.kv_close(this.handle);
    this.handle = 0;
  }
}
