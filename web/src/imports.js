// The decoder's one import, supplied by kavrel-decoder.js when it instantiates
// kavrel.wasm; declared here so that the link knows it comes from the page.
mergeInto(LibraryManager.library, {
  kv_read_file: function () {},
});
