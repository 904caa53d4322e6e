// The browser machine's calls into the page (page.hpp), linked into the program's script.
// Each hands over to the page's own script (site/page.js, the global psrPage), which owns
// the canvas, the queue of events, the audio player and the font.
mergeInto(LibraryManager.library, {
  psr_page_now_ms: function () {
    return performance.now();
  },
  psr_page_local_ms_since_midnight: function () {
    var now = new Date();
    return ((now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds()) * 1000 +
        now.getMilliseconds();
  },
  // The program's one wait: its stack is put aside until the page wakes it.
  psr_page_wait: function (timeout_ms) {
    return Asyncify.handleSleep(function (wakeUp) {
      psrPage.sleep(timeout_ms, wakeUp);
    });
  },
  psr_page_next_event: function (code, code_size, text, text_size, layout_character, modifiers) {
    var event = psrPage.takeEvent();
    if (!event) return 0;
    stringToUTF8(event.code || '', code, code_size);
    stringToUTF8(event.text || '', text, text_size);
    HEAPU32[layout_character >> 2] = event.layoutCharacter || 0;
    HEAPU32[modifiers >> 2] = event.modifiers || 0;
    return event.kind;
  },
  psr_page_viewport: function (width, height) {
    var size = psrPage.viewport();
    HEAP32[width >> 2] = size.width;
    HEAP32[height >> 2] = size.height;
  },
  psr_page_place_canvas: function (x, y, width, height) {
    psrPage.placeCanvas(x, y, width, height);
  },
  psr_page_draw: function (rgba, x, y, width, height) {
    psrPage.draw(HEAPU8.buffer, rgba, x, y, width, height);
  },
  psr_page_sound_run_starts: function (anchor_ms) {
    psrPage.sound.runStarts(anchor_ms);
  },
  psr_page_sound_samples: function (first, samples, count) {
    psrPage.sound.samples(first, HEAPF32.slice(samples >> 2, (samples >> 2) + count));
  },
  psr_page_sound_run_ends: function () {
    psrPage.sound.runEnds();
  },
  psr_page_font_size: function () {
    return psrPage.font.length;
  },
  psr_page_font_copy: function (to) {
    HEAPU8.set(psrPage.font, to);
  },
  psr_page_ended: function () {
    psrPage.ended();
  },
});
