// <kavrel-player>: importing kavrel-player defines the element.

export interface KavrelPlayerLoadDetail {
  width: number;
  height: number;
  /** Pictures the file shows. */
  frames: number;
}

export interface KavrelPlayerFrameDetail {
  /** The picture on show, 1 to frames. */
  frame: number;
  frames: number;
}

export interface KavrelPlayerErrorDetail {
  reason: string;
}

// The element's own `error` is a CustomEvent, not the ErrorEvent of a page's element.
export interface KavrelPlayerEventMap extends Omit<HTMLElementEventMap, 'error'> {
  load: CustomEvent<KavrelPlayerLoadDetail>;
  frame: CustomEvent<KavrelPlayerFrameDetail>;
  error: CustomEvent<KavrelPlayerErrorDetail>;
}

/**
 * Plays an FLI or FLC animation in a canvas.
 *
 * Attributes: `src` (the file's URL), `speed` ("file" | "classic"),
 * `autoplay`, `loop`, `scale` ("fit" | "1" | "2" | "3"),
 * `aspect` ("square" | "correct").
 * Events: `load`, `frame`, `error` (CustomEvents, see the details above).
 * A file that carries sound plays it at the file's speed, once the user has
 * interacted with the page.
 */
export class KavrelPlayer extends HTMLElement {
  static readonly observedAttributes: string[];
  /** The picture on show, 1 to frames; 0 with no file. */
  readonly frame: number;
  /** Pictures of the file; 0 with no file. */
  readonly frames: number;
  readonly playing: boolean;
  /** The file's sound off (the bar's sound button, M); playback goes on. */
  muted: boolean;
  /** Frames the timer played and the ms its callbacks took. */
  readonly stats: { frames: number; busyMs: number };

  play(): void;
  pause(): void;
  /** n frames forward, n below 0 back; pauses. */
  step(n?: number): Promise<void>;
  /** Shows picture `frame` (1 to frames). */
  seek(frame: number): Promise<void>;
  /** Plays a file's bytes; `name` is for messages. */
  open(data: ArrayBuffer | ArrayBufferView | Blob, name?: string): Promise<void>;
  /** Stops and lets the file go. */
  close(): void;

  addEventListener<K extends keyof KavrelPlayerEventMap>(
    type: K, listener: (this: KavrelPlayer, ev: KavrelPlayerEventMap[K]) => unknown,
    options?: boolean | AddEventListenerOptions): void;
  addEventListener(type: string, listener: EventListenerOrEventListenerObject,
    options?: boolean | AddEventListenerOptions): void;
  removeEventListener<K extends keyof KavrelPlayerEventMap>(
    type: K, listener: (this: KavrelPlayer, ev: KavrelPlayerEventMap[K]) => unknown,
    options?: boolean | EventListenerOptions): void;
  removeEventListener(type: string, listener: EventListenerOrEventListenerObject,
    options?: boolean | EventListenerOptions): void;
}

declare global {
  interface HTMLElementTagNameMap {
    'kavrel-player': KavrelPlayer;
  }
}
