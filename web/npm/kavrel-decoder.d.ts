// The decoder of kavrel-player/decoder: FLI and FLC animations from bytes,
// frame by frame in the player's order.

/**
 * Compiles the decoder once: from `source` (the .wasm's bytes, a Response or
 * a URL), or from kavrel.wasm beside the module. Later calls reuse it.
 */
export function loadDecoder(source?: BufferSource | Response | URL | string): Promise<WebAssembly.Module>;

/** A file the decoder refuses: `message` says why. */
export class RefusedError extends Error {}

export class Animation {
  /** Opens an FLI or FLC file's bytes. Rejects with RefusedError. */
  static open(bytes: ArrayBuffer | Uint8Array): Promise<Animation>;

  /** The header's frame count (the ring frame not counted). */
  readonly frames: number;
  readonly width: number;
  readonly height: number;
  readonly aspectx: number;
  readonly aspecty: number;
  /** The header's speed in ms to the nearest; 0 or less: none. */
  readonly speedMs: number;
  /** Bytes a pixel row: the width rounded up to 8. */
  readonly stride: number;
  /** Pictures to show: `frames`, and 1 for a count of 0. */
  readonly pictures: number;
  /** The sound's sample rate (0: the file carries none) and a chunk's period in ms. */
  readonly soundRate: number;
  readonly soundPeriodMs: number;
  /** The size with the pixels in the shape of the file's display. */
  readonly shownWidth: number;
  readonly shownHeight: number;

  /** Reads the next frame; true when it held a palette chunk. Throws when the read fails. */
  next(): boolean;
  /** Back to the state after open: the next next() reads frame 1. */
  first(): void;
  /** The frame on show's own delay in ms (0: none). */
  readonly delayMs: number;
  /** Frames read since open or first(); frames + 1 is the ring frame. */
  readonly frame: number;
  /** The picture on show, 1 to pictures. */
  readonly picture: number;
  /** Xmin, Ymin, Xmax, Ymax as the frame left them (not put in order). */
  readonly rect: Int16Array;
  /** The sound chunk before the frame read last: unsigned 8-bit samples, a copy; empty when none. */
  readonly sound: Uint8Array;
  /** 256 x (blue, green, red, 0). */
  readonly palette: Uint8Array;
  /** The pixel rows, bottom row first, `stride` bytes each. */
  readonly pixels: Uint8Array;
  close(): void;
}
