// SPDX-License-Identifier: MIT
// Plays `src` in a new <kavrel-player> until it shows picture `until`, then
// pauses; resolves with what the element said and the canvas's RGBA, base64.
export function play(src, until) {
  return new Promise((done, fail) => {
    const el = document.createElement('kavrel-player');
    let loaded = null;
    el.addEventListener('load', (e) => { loaded = e.detail; });
    el.addEventListener('error', (e) => fail(new Error(e.detail.reason)));
    el.addEventListener('frame', (e) => {
      if (e.detail.frame !== until) return;
      el.pause();
      const c = el.shadowRoot.querySelector('canvas');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let s = '';
      for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode(...d.subarray(i, i + 0x8000));
      done({ loaded, frame: el.frame, pixels: btoa(s) });
    });
    el.setAttribute('autoplay', '');
    document.body.append(el);
    el.setAttribute('src', src);
  });
}
