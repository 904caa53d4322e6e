// Figures of the page, for its notes (not a test: nothing here passes or fails): the bytes
// it needs to start, raw and compressed as a web server sends them; load to first frame;
// key to next frame; the first tone after Y on the audio graph's clock; the page's
// main-thread time over 10 s at the title and at the menu; and screenshots.
//
//   node measure.mjs <site folder> <folder for the screenshots>
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import {canvasPixels, fontGlyphs, launch, openGame, screenText, serve, waitFor} from './browser_session.mjs';
import {hear, recording, startRecording} from './heard_notes.mjs';

const siteDir = path.resolve(process.argv[2] || 'build/web/site');
const shots = path.resolve(process.argv[3] || '.');
const glyphs = fontGlyphs(path.join(siteDir, 'default8x16.psf'));
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

console.log('bytes to start (raw / gzip -6):');
let total = [0, 0];
for (const file of ['index.html', 'page.js', 'psr.js', 'psr.wasm', 'default8x16.psf',
                    'speaker_worklet.js', 'icon.svg']) {
  const bytes = fs.readFileSync(path.join(siteDir, file));
  const gzip = zlib.gzipSync(bytes, {level: 6}).length;
  total = [total[0] + bytes.length, total[1] + gzip];
  console.log(`  ${file.padEnd(20)} ${String(bytes.length).padStart(8)} ${String(gzip).padStart(8)}`);
}
console.log(`  ${'total'.padEnd(20)} ${String(total[0]).padStart(8)} ${String(total[1]).padStart(8)}`);

const server = await serve(siteDir);
const chromium = await launch();

async function rows(page) {
  return screenText(await canvasPixels(page), glyphs);
}

// The main thread's busy time so far, and the part of it in script (the program included).
async function mainThreadMs(page, client) {
  const {metrics} = await client.send('Performance.getMetrics');
  const ms = (name) => metrics.find((metric) => metric.name === name).value * 1000;
  return {task: ms('TaskDuration'), script: ms('ScriptDuration')};
}

function busy(before, after) {
  return `${(after.task - before.task).toFixed(1)} ms busy, ` +
         `${(after.script - before.script).toFixed(1)} ms of it in script`;
}

const loads = [];
const keyToFrame = [];
const toneAfterY = [];
const heardAfterY = [];
const heardAfterTurn = [];
for (let round = 0; round < 5; ++round) {
  const {page} = await openGame(chromium.browser, server.url);
  await waitFor('the title', async () => (await rows(page))[4].includes('Would You'));
  loads.push(await page.evaluate(() => psrPage.firstDrawnAt));
  await startRecording(page);
  await page.keyboard.press('KeyY');
  await waitFor('the echo', () => page.evaluate(() => psrPage.lastDrawn.at > psrPage.lastKeyAt));
  keyToFrame.push(await page.evaluate(() => psrPage.lastDrawn.at - psrPage.lastKeyAt));
  await waitFor('the wait for a key', async () => (await rows(page))[10].includes('Press a Key'));
  await pause(400);
  const {firstFrame, samples} = await recording(page);
  const notes = hear(samples);
  const run = await page.evaluate(() => psrPage.sound.runs[0]);
  const keyAt = await page.evaluate(() => psrPage.lastKeyAt);
  // The first note's onset as machine time, from the run's anchor and its frames.
  const onsetFrame = firstFrame + notes[0].startSample;
  toneAfterY.push(run.anchorMs + (onsetFrame - run.frame0) / 48 - keyAt);
  // When the audio device says that frame is heard, on the page's clock.
  const stamp = await page.evaluate(() => psrPage.sound.context.getOutputTimestamp());
  heardAfterY.push(stamp.performanceTime + (onsetFrame / 48000 - stamp.contextTime) * 1000 - keyAt);
  await page.keyboard.press('Space');
  await waitFor('the menu', async () => (await rows(page))[1].includes('Welcome'));
  await page.keyboard.press('KeyR');
  await waitFor('the result', () => page.evaluate(() => psrPage.lastDrawn.at > psrPage.lastKeyAt));
  keyToFrame.push(await page.evaluate(() => psrPage.lastDrawn.at - psrPage.lastKeyAt));
  // The result's tune: a run of its own, after a quiet spell, with the audio device running.
  await waitFor('the result\'s tune', () => page.evaluate(() => psrPage.sound.runs.length >= 2));
  await pause(1500);
  const later = await recording(page);
  const turnKeyAt = await page.evaluate(() => psrPage.lastKeyAt);
  const resultRun = await page.evaluate(() => psrPage.sound.runs[1]);
  const firstOfRun = hear(later.samples).find(
      (note) => later.firstFrame + note.startSample >= resultRun.frame0);
  const resultStamp = await page.evaluate(() => psrPage.sound.context.getOutputTimestamp());
  const resultOnset = later.firstFrame + firstOfRun.startSample;
  heardAfterTurn.push(resultStamp.performanceTime +
                      (resultOnset / 48000 - resultStamp.contextTime) * 1000 - turnKeyAt);
  await page.close();
}
const describe = (values) => `median ${values.sort((a, b) => a - b)[values.length >> 1].toFixed(1)} ms` +
    ` (${values.map((value) => value.toFixed(1)).join(', ')})`;
console.log('load to first frame:', describe(loads));
console.log('key to next frame:', describe(keyToFrame));
console.log('Y to the first tone\'s instant in machine time:', describe(toneAfterY));
console.log('Y to the first tone heard, by the audio device\'s own timestamps:', describe(heardAfterY));
console.log('a turn\'s key to its tune heard, likewise:', describe(heardAfterTurn));

// Main-thread time and screenshots.
const {page} = await openGame(chromium.browser, server.url);
await page.setViewport({width: 1600, height: 900});
const client = await page.target().createCDPSession();
await client.send('Performance.enable');
await waitFor('the title', async () => (await rows(page))[4].includes('Would You'));
await pause(300);
await page.screenshot({path: path.join(shots, 'title.png')});
let before = await mainThreadMs(page, client);
let frames = await page.evaluate(() => psrPage.frames);
await pause(10000);
console.log(`main thread over 10 s at the title: ${busy(before, await mainThreadMs(page, client))}, ` +
            `${await page.evaluate(() => psrPage.frames) - frames} frames`);
const audio = await page.evaluate(() => ({sampleRate: psrPage.sound.context.sampleRate,
                                          baseLatency: psrPage.sound.context.baseLatency,
                                          outputLatency: psrPage.sound.context.outputLatency}));
console.log('audio context:', JSON.stringify(audio));
await page.keyboard.press('KeyY');
await waitFor('the wait for a key', async () => (await rows(page))[10].includes('Press a Key'));
await page.keyboard.press('Space');
await waitFor('the menu', async () => (await rows(page))[1].includes('Welcome'));
await pause(1000);
await page.screenshot({path: path.join(shots, 'menu.png')});
before = await mainThreadMs(page, client);
frames = await page.evaluate(() => psrPage.frames);
await pause(10000);
console.log(`main thread over 10 s at the menu: ${busy(before, await mainThreadMs(page, client))}, ` +
            `${await page.evaluate(() => psrPage.frames) - frames} frames`);
await page.keyboard.press('KeyS');
await pause(300);
await page.screenshot({path: path.join(shots, 'result.png')});
await waitFor('the menu', async () => (await rows(page))[1].includes('Welcome'), 15000);
await page.keyboard.press('KeyQ');
await waitFor('the end', () => page.evaluate(() => psrPage.over));
await page.screenshot({path: path.join(shots, 'farewell.png')});
await chromium.close();
server.stop();
