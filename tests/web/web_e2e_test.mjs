// The browser machine end to end: the built folder served on 127.0.0.1 and played in
// headless Chromium, as a player meets it.
//
//   node web_e2e_test.mjs <site folder> [native program, for the window's pictures]
import assert from 'node:assert/strict';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {canvasPixels, fontGlyphs, launch, openGame, screenText, serve, waitFor} from './browser_session.mjs';
import {hear, kOpeningTuneNotes, recording, startRecording} from './heard_notes.mjs';
import {windowTitlePictures} from './window_reference.mjs';

const siteDir = path.resolve(process.argv[2] || 'build/web/site');
const nativeProgram = process.argv[3];
const glyphs = fontGlyphs(path.join(siteDir, 'default8x16.psf'));

const kTitle = 'Would You Like To Play The Paper-Scissors-Rock Game...?';
const kPressAKey = '       ... Press a Key to Play';
const kWelcome = 'Welcome To The Paper, Scissors, Rock Game!';
const kFarewell = 'Thanks For Playing... Good Bye!';

let server;
let chromium;

before(async () => {
  server = await serve(siteDir);
  chromium = await launch();
});

after(async () => {
  await chromium.close();
  server.stop();
});

async function screen(page) {
  return screenText(await canvasPixels(page), glyphs);
}

async function waitForRow(page, row, text, timeoutMs = 10000) {
  return waitFor(`row ${row}: "${text}"`, async () => {
    const rows = await screen(page);
    return rows[row - 1].startsWith(text) ? rows : null;
  }, timeoutMs);
}

async function newGame() {
  const game = await openGame(chromium.browser, server.url);
  await waitForRow(game.page, 5, '       ' + kTitle);
  return game;
}

async function reachMenu(page) {
  await page.keyboard.press('KeyY');
  await waitForRow(page, 11, kPressAKey);
  await page.keyboard.press('Space');
  await waitForRow(page, 2, ' '.repeat(18) + kWelcome);
}

test('the title is the window\'s picture of it, pixel for pixel, in both phases of the cursor',
     {skip: !nativeProgram && 'no native program given'}, async () => {
  const windowPictures = await windowTitlePictures(nativeProgram);
  assert.equal(windowPictures.length, 2, 'the window shows the title with and without its cursor');
  const {page, problems} = await newGame();
  const matched = new Set();
  await waitFor('both of the window\'s pictures on the canvas', async () => {
    const pixels = await canvasPixels(page);
    const twin = windowPictures.findIndex((picture) => picture.equals(pixels));
    assert.notEqual(twin, -1, 'the canvas shows a picture the window never showed');
    matched.add(twin);
    return matched.size === 2;
  });
  assert.deepEqual(problems, []);
  await page.close();
});

test('a whole game: Y, a key, P, the result, the menu again, Q and the farewell, which stays',
     async () => {
  const {page, problems} = await newGame();
  await reachMenu(page);
  await page.keyboard.press('KeyP');
  const result = await waitFor('the result screen', async () => {
    const rows = await screen(page);
    return rows.some((row) => row.includes('Paper')) && !rows[1].includes(kWelcome) ? rows : null;
  });
  assert.ok(result.some((row) => /You WON|try again|No Winner/.test(row)), result.join('\n'));
  await waitForRow(page, 2, ' '.repeat(18) + kWelcome);
  await page.keyboard.press('KeyQ');
  await waitForRow(page, 10, '    ' + kFarewell);
  await waitFor('the program\'s end', () => page.evaluate(() => psrPage.over));
  const last = await canvasPixels(page);
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.ok(last.equals(await canvasPixels(page)), 'the last screen stays on the canvas');
  assert.deepEqual(problems, []);
  await page.close();
});

test('keys with no PC code and modifiers alone end "Press a Key to Play"', async () => {
  const {page} = await openGame(chromium.browser, server.url);
  for (const key of ['ShiftLeft', 'ControlLeft', 'AltLeft', 'MetaLeft', 'CapsLock', 'F13']) {
    await page.reload();
    await page.focus('#screen');
    await waitForRow(page, 5, '       ' + kTitle);
    await page.keyboard.press('KeyY');
    await waitForRow(page, 11, kPressAKey);
    await page.keyboard.press(key);
    await waitForRow(page, 2, ' '.repeat(18) + kWelcome).catch(() => {
      throw new Error(`${key} did not end the wait for a key`);
    });
  }
  await page.close();
});

test('Ctrl+Pause, Ctrl+Scroll Lock and Ctrl+\\ at the menu are Ctrl+Break: the next key ends the program, ' +
     'the menu left on the canvas', async () => {
  for (const key of ['Pause', 'Backslash', 'ScrollLock']) {
    const {page, problems} = await newGame();
    await reachMenu(page);
    await page.keyboard.down('Control');
    await page.keyboard.press(key);
    await page.keyboard.up('Control');
    await new Promise((resolve) => setTimeout(resolve, 200));
    assert.equal(await page.evaluate(() => psrPage.over), false, 'acted on at the next key');
    await page.keyboard.press('KeyP');  // not examined: the program ends instead
    await waitFor(`the program's end after Ctrl+${key}`, () => page.evaluate(() => psrPage.over));
    const rows = await screen(page);
    assert.equal(rows[1], ' '.repeat(18) + kWelcome, 'the menu stays');
    assert.equal(rows[9], '', 'with no farewell');
    assert.deepEqual(problems, []);
    await page.close();
  }
});

test('the opening tune, read back from the audio graph, has its notes\' pitches and spacing',
     async () => {
  const {page} = await newGame();
  await startRecording(page);
  await page.keyboard.press('KeyY');
  await waitForRow(page, 11, kPressAKey);
  await new Promise((resolve) => setTimeout(resolve, 400));  // the last note's fade
  const {samples} = await recording(page);
  const notes = hear(samples);
  assert.equal(notes.length, kOpeningTuneNotes.length, JSON.stringify(notes));
  notes.forEach((note, n) => {
    const want = kOpeningTuneNotes[n];
    const pitch = 1193180 / want.divisor;
    assert.ok(Math.abs(note.frequencyHz - pitch) < pitch * 6e-4, `note ${n + 1}: ${note.frequencyHz} Hz`);
    // The 1 ms windows and the soft edges blur a length by a tick or two; the spacing of
    // the onsets is exact within a run.
    assert.ok(Math.abs(note.soundTicks - want.soundTicks) < 2.5, `note ${n + 1}: ${note.soundTicks} ticks`);
    if (want.periodTicks > 0) {
      assert.ok(Math.abs(note.periodTicks - want.periodTicks) < 1.0,
                `note ${n + 1}: ${note.periodTicks} ticks to the next`);
    }
  });
  const late = await new Promise((resolve) => page.evaluate(() => new Promise((answer) => {
    psrPage.sound.node.port.onmessage = (message) => answer(message.data.lateFrames);
    psrPage.sound.node.port.postMessage({ask: true});
  })).then(resolve));
  assert.equal(late, 0, 'no sample reached the player after its frame');
  await page.close();
});

test('at the menu nothing is drawn and no timer is set for 5 s', async () => {
  const {page} = await newGame();
  await reachMenu(page);
  // The menu's tune-free wait: the opening tune is over, and its run too.
  await waitFor('the sound\'s run to end', () => page.evaluate(() => psrPage.sound.run === null));
  const before = await page.evaluate(() => {
    window.psrTimersSet = 0;
    const setTimer = window.setTimeout;
    window.setTimeout = (...args) => {
      window.psrTimersSet += 1;
      return setTimer(...args);
    };
    return psrPage.frames;
  });
  await new Promise((resolve) => setTimeout(resolve, 5000));
  const afterwards = await page.evaluate(() => ({frames: psrPage.frames, timers: window.psrTimersSet}));
  assert.deepEqual(afterwards, {frames: before, timers: 0});
  await page.close();
});

test('at the title only the cursor\'s cell is drawn again, at its blink rate', async () => {
  const {page} = await newGame();
  const rects = await page.evaluate(() => new Promise((answer) => {
    const drawn = [];
    const draw = psrPage.draw;
    psrPage.draw = (buffer, offset, x, y, width, height) => {
      drawn.push({x, y, width, height});
      draw(buffer, offset, x, y, width, height);
    };
    setTimeout(() => answer(drawn), 1000);
  }));
  // The cursor stands after the question, on row 5 (its cell at column 63), and blinks every
  // 8 frames of 70 Hz, 8.8 times a second: no more pictures than that, however late the
  // page's timers come.
  assert.ok(rects.length >= 2 && rects.length <= 10, `${rects.length} pictures in 1 s`);
  for (const rect of rects) assert.deepEqual(rect, {x: 62 * 9, y: 4 * 16, width: 9, height: 16});
  await page.close();
});

test('served over plain HTTP from another host, with no audio worklet, the game plays silently',
     async () => {
  // A name of no real host, resolved to the test's server: the page is not secure there.
  const insecure = await launch(['--host-resolver-rules=MAP psr.example 127.0.0.1']);
  try {
    const url = server.url.replace('127.0.0.1', 'psr.example');
    const {page, problems} = await openGame(insecure.browser, url);
    await waitForRow(page, 5, '       ' + kTitle);
    assert.equal(await page.evaluate(() => window.isSecureContext), false);
    await reachMenu(page);
    assert.equal(await page.evaluate(() => psrPage.sound.ready), false);
    assert.deepEqual(problems, []);
  } finally {
    await insecure.close();
  }
});

test('Alt+Enter toggles full screen, both ways', async () => {
  const {page, problems} = await newGame();
  for (const full of [true, false]) {
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await waitFor(`full screen ${full ? 'on' : 'off'}`,
                  () => page.evaluate((wanted) => !!document.fullscreenElement === wanted, full));
  }
  assert.equal((await screen(page))[4], '       ' + kTitle, 'the title, its question not answered');
  assert.deepEqual(problems, []);
  await page.close();
});
