'use strict';
// The page around the program: the canvas it draws on, the keys it reads, the sound it
// makes. The program (psr.js, psr.wasm) calls in through psrPage; while it sleeps in its
// one wait, the page's events are queued here and wake it, and it takes them itself when
// it runs again, so that nothing reaches a program that is not running.
const psrPage = (function () {
  const kWidth = 720;
  const kHeight = 400;
  const kSampleRateHz = 48000;
  // How far behind the audio clock's present a run's first sample is placed: time for the
  // message to reach the audio thread and for the render quantum in progress to end.
  const kSoundLagMs = 25;
  // The event kinds and the modifier bits, as page.hpp and key_places.hpp have them.
  const kKeyDown = 1;
  const kKeyUp = 2;
  const kResized = 3;
  const kModShift = 1;
  const kModCtrl = 2;
  const kModLeftAlt = 4;
  const kModRightAlt = 8;
  const kModNumLock = 16;
  const kModCapsLock = 32;
  // The keys whose use by the browser is prevented while the canvas has the focus: the
  // game reads them, and the browser would scroll, go back, open its menu or its help.
  const kGameKeys = /^(F[1-9]|F1[0-2]|AltLeft|AltRight|Arrow(Up|Down|Left|Right)|Space|Backspace|Tab)$/;

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', {alpha: false});
  const status = document.getElementById('status');
  const events = [];
  let wakeUp = null;
  let timer = null;
  let layoutMap = null;
  const altDown = {AltLeft: false, AltRight: false};

  const page = {
    font: null,
    frames: 0,          // pictures drawn on the canvas
    firstDrawnAt: null, // when the first was, in the page's milliseconds
    lastDrawn: null,    // the last rectangle drawn, and when
    lastKeyAt: null,    // when the last key went down
    over: false,
  };

  page.sleep = function (timeoutMs, wake) {
    if (events.length > 0) {
      wake();
      return;
    }
    wakeUp = wake;
    if (timeoutMs >= 0) timer = setTimeout(wakeNow, Math.ceil(timeoutMs));
  };

  function wakeNow() {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    const wake = wakeUp;
    wakeUp = null;
    if (wake) wake();
  }

  function post(event) {
    events.push(event);
    if (wakeUp) wakeNow();
  }

  page.takeEvent = () => events.shift();

  page.viewport = function () {
    const ratio = window.devicePixelRatio || 1;
    return {width: Math.floor(window.innerWidth * ratio),
            height: Math.floor(window.innerHeight * ratio)};
  };

  page.placeCanvas = function (x, y, width, height) {
    const ratio = window.devicePixelRatio || 1;
    canvas.style.left = x / ratio + 'px';
    canvas.style.top = y / ratio + 'px';
    canvas.style.width = width / ratio + 'px';
    canvas.style.height = height / ratio + 'px';
  };

  page.draw = function (buffer, offset, x, y, width, height) {
    const pixels = new Uint8ClampedArray(buffer, offset, kWidth * kHeight * 4);
    context.putImageData(new ImageData(pixels, kWidth, kHeight), 0, 0, x, y, width, height);
    const at = performance.now();
    page.frames += 1;
    if (page.firstDrawnAt === null) page.firstDrawnAt = at;
    page.lastDrawn = {x, y, width, height, at};
  };

  page.ended = function () {
    page.over = true;
    status.textContent = 'Reload the page to play again.';
  };

  // Keys.

  function firstCodePoint(text) {
    const points = Array.from(text || '');
    return points.length === 1 ? points[0].codePointAt(0) : 0;
  }

  function modifiers(event) {
    const altGraph = event.getModifierState && event.getModifierState('AltGraph');
    let bits = 0;
    if (event.shiftKey) bits |= kModShift;
    if (event.ctrlKey && !altGraph) bits |= kModCtrl;
    if (altDown.AltLeft || (event.altKey && !altDown.AltRight && !altGraph)) bits |= kModLeftAlt;
    if (altDown.AltRight || altGraph) bits |= kModRightAlt;
    if (event.getModifierState && event.getModifierState('NumLock')) bits |= kModNumLock;
    if (event.getModifierState && event.getModifierState('CapsLock')) bits |= kModCapsLock;
    return bits;
  }

  // The keys that close or switch tabs and windows stay the browser's.
  function browsersOwn(event) {
    if (event.code === 'F4' && (event.ctrlKey || event.altKey)) return true;
    if (event.code === 'Tab' && (event.ctrlKey || event.altKey || event.metaKey)) return true;
    return false;
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
    canvas.focus();
  }

  canvas.addEventListener('keydown', function (event) {
    page.sound.start();
    if (event.code in altDown) altDown[event.code] = true;
    if ((event.code === 'Enter' || event.code === 'NumpadEnter') && event.altKey) {
      event.preventDefault();
      if (!event.repeat) toggleFullScreen();
      return;
    }
    if (kGameKeys.test(event.code) && !browsersOwn(event)) event.preventDefault();
    const bits = modifiers(event);
    const typed = firstCodePoint(event.key) !== 0 &&
        (bits & (kModCtrl | kModLeftAlt)) === 0 ? event.key : '';
    const fromLayout = layoutMap && layoutMap.get(event.code);
    const layoutCharacter = firstCodePoint(fromLayout) ||
        firstCodePoint(event.key.length === 1 ? event.key.toLowerCase() : '');
    page.lastKeyAt = performance.now();
    post({kind: kKeyDown, code: event.code, text: typed, layoutCharacter, modifiers: bits});
  });

  canvas.addEventListener('keyup', function (event) {
    if (event.code in altDown) altDown[event.code] = false;
    if (kGameKeys.test(event.code) && !browsersOwn(event)) event.preventDefault();
    post({kind: kKeyUp, code: event.code});
  });

  canvas.addEventListener('blur', function () {
    altDown.AltLeft = altDown.AltRight = false;
  });

  function resized() {
    if (!events.some((event) => event.kind === kResized)) post({kind: kResized});
  }
  window.addEventListener('resize', resized);
  document.addEventListener('fullscreenchange', resized);

  document.getElementById('full').addEventListener('click', toggleFullScreen);
  // A click is a gesture too: the sound may start with it, before the first key.
  canvas.addEventListener('pointerdown', () => {
    canvas.focus();
    page.sound.start();
  });

  if (navigator.keyboard && navigator.keyboard.getLayoutMap) {
    navigator.keyboard.getLayoutMap().then((map) => { layoutMap = map; }, () => {});
  }

  // Sound: the program's runs of samples, each placed once on the audio clock.

  const sound = {
    context: null,
    node: null,
    ready: false,
    run: null,       // {anchorMs, frame0, waiting}
    runs: [],        // every run's anchor and first frame, as placed
  };
  page.sound = sound;

  // Without an audio worklet (a page that is not secure: plain HTTP from another host)
  // the game plays silently, with the same timing.
  sound.open = function () {
    if (!window.AudioContext || !window.AudioWorkletNode) return;
    let context;
    try {
      context = new AudioContext({sampleRate: kSampleRateHz, latencyHint: 'interactive'});
    } catch (error) {
      return;
    }
    if (!context.audioWorklet) {
      context.close();
      return;
    }
    sound.context = context;
    sound.context.addEventListener('statechange', place);
    sound.context.audioWorklet.addModule('speaker_worklet.js').then(function () {
      sound.node = new AudioWorkletNode(sound.context, 'psr-speaker',
                                        {numberOfInputs: 0, outputChannelCount: [1]});
      sound.node.connect(sound.context.destination);
      sound.ready = true;
      place();
    }, () => {});
  };

  // Browsers let a page's sound start only from the player's own gesture: the first key.
  sound.start = function () {
    if (sound.context && sound.context.state === 'suspended') sound.context.resume();
  };

  function playing() {
    return sound.ready && sound.context.state === 'running';
  }

  // The run's first sample goes at the audio clock's instant for its anchor, a fixed lag
  // later; a run that could not be played in time (before the first key, or told late) is
  // played whole from the lag on.
  function place() {
    const run = sound.run;
    if (!run || run.frame0 !== null || !playing()) return;
    const nowFrame = sound.context.currentTime * kSampleRateHz;
    const lagFrames = kSoundLagMs * kSampleRateHz / 1000;
    const anchored = nowFrame + (run.anchorMs - performance.now()) * kSampleRateHz / 1000;
    run.frame0 = Math.round(Math.max(anchored, nowFrame) + lagFrames);
    sound.runs.push({anchorMs: run.anchorMs, frame0: run.frame0});
    for (const piece of run.waiting) send(run, piece.first, piece.samples);
    run.waiting = [];
  }

  function send(run, first, samples) {
    sound.node.port.postMessage({at: run.frame0 + first, samples}, [samples.buffer]);
  }

  sound.runStarts = function (anchorMs) {
    sound.run = {anchorMs, frame0: null, waiting: []};
    place();
  };

  sound.samples = function (first, samples) {
    const run = sound.run;
    if (!run) return;
    if (run.frame0 === null) {
      run.waiting.push({first, samples});
    } else {
      send(run, first, samples);
    }
  };

  sound.runEnds = function () {
    if (sound.run && sound.run.frame0 !== null) sound.node.port.postMessage({drop: true});
    sound.run = null;
  };

  sound.open();

  // The program: started once the font is here.
  window.Module = {
    preRun: [function () {
      Module.addRunDependency('font');
      fetch('default8x16.psf').then((response) => {
        if (!response.ok) throw new Error('the console font is missing');
        return response.arrayBuffer();
      }).then((bytes) => {
        page.font = new Uint8Array(bytes);
        Module.removeRunDependency('font');
      }, (error) => {
        status.textContent = String(error.message || error);
      });
    }],
    print: (text) => console.log(text),
    printErr: (text) => {
      console.error(text);
      status.textContent = text;
    },
  };

  canvas.focus();
  return page;
})();
