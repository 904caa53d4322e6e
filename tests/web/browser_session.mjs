// The built page in headless Chromium, served from its folder on 127.0.0.1: the page, its
// canvas read back as pixels and as the text its cells show, keys typed into it.
import {spawn} from 'node:child_process';
import {once} from 'node:events';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export const kWidth = 720;
export const kHeight = 400;
export const kColumns = 80;
export const kRows = 25;

const kChromium = process.env.PSR_CHROMIUM || '/usr/bin/chromium';

// The site folder served by Python's own server on a port of its choosing.
export async function serve(siteDir) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '0'],
                       {cwd: siteDir, stdio: ['ignore', 'pipe', 'pipe']});
  let seen = '';
  const port = await new Promise((resolve, reject) => {
    server.stdout.on('data', (chunk) => {
      seen += chunk;
      const found = /port (\d+)/.exec(seen);
      if (found) resolve(Number(found[1]));
    });
    server.on('exit', () => reject(new Error('the web server ended: ' + seen)));
  });
  server.stderr.resume();
  return {url: `http://127.0.0.1:${port}/`, stop: () => server.kill()};
}

// `extraArgs`: more of Chromium's switches.
export async function launch(extraArgs = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'psr-chromium-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run',
                '--disable-background-networking', '--disable-component-update',
                '--disable-sync', `--user-data-dir=${profile}`,
                '--autoplay-policy=user-gesture-required',
                // A container's small /dev/shm would crash its renderer.
                '--disable-dev-shm-usage', ...extraArgs];
  // Chromium's sandbox refuses to run as root; anyone else keeps it.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: kChromium, headless: true, args,
                                          defaultViewport: {width: 800, height: 500}});
  return {
    browser,
    close: async () => {
      await browser.close();
      fs.rmSync(profile, {recursive: true, force: true});
    },
  };
}

export async function openGame(browser, url) {
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(message.text());
  });
  await page.goto(url);
  await page.focus('#screen');
  return {page, problems};
}

// The canvas's pixels, RGBA.
export async function canvasPixels(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let at = 0; at < data.length; at += 0x8000) {
      text += String.fromCharCode.apply(null, data.subarray(at, at + 0x8000));
    }
    return btoa(text);
  });
  return Buffer.from(base64, 'base64');
}

// The glyphs of a PSF 1 or 2 font file, 8 x 16, by glyph index (code page order).
export function fontGlyphs(file) {
  const bytes = fs.readFileSync(file);
  let offset;
  let count;
  let size;
  if (bytes[0] === 0x36 && bytes[1] === 0x04) {
    offset = 4;
    count = bytes[2] & 1 ? 512 : 256;
    size = bytes[3];
  } else {
    offset = bytes.readUInt32LE(8);
    count = bytes.readUInt32LE(16);
    size = bytes.readUInt32LE(20);
  }
  const glyphs = [];
  for (let glyph = 0; glyph < Math.min(count, 256); ++glyph) {
    glyphs.push(bytes.subarray(offset + glyph * size, offset + glyph * size + 16).toString('hex'));
  }
  return glyphs;
}

// Two glyphs (hex, a byte a row) alike but for the rows of the cursor (13 and 14).
function sameAboveCursor(a, b) {
  return a.slice(0, 26) === b.slice(0, 26) && a.slice(30) === b.slice(30);
}

// The text of each row, read cell by cell from the pixels (the cursor left out): a cell's dots in the colour of
// its top-left corner are its background, the rest its glyph, named by its code (ASCII).
export function screenText(pixels, glyphs) {
  const rows = [];
  for (let row = 0; row < kRows; ++row) {
    let line = '';
    for (let column = 0; column < kColumns; ++column) {
      const pixel = (x, y) => pixels.readUInt32BE(((row * 16 + y) * kWidth + column * 9 + x) * 4);
      const background = pixel(0, 0);
      const bits = [];
      for (let y = 0; y < 16; ++y) {
        let byte = 0;
        for (let x = 0; x < 8; ++x) byte = byte << 1 | (pixel(x, y) !== background ? 1 : 0);
        bits.push(byte);
      }
      const hex = Buffer.from(bits).toString('hex');
      let code = glyphs.indexOf(hex);
      // The cursor's two scan lines over a glyph: the glyph, read without them.
      if (code === -1) code = glyphs.findIndex((glyph) => sameAboveCursor(glyph, hex));
      line += code >= 32 && code < 127 ? String.fromCharCode(code) : code === 0 ? ' ' : '?';
    }
    rows.push(line.trimEnd());
  }
  return rows;
}

export async function waitFor(what, check, timeoutMs = 10000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const answer = await check();
    if (answer) return answer;
    if (Date.now() > until) throw new Error('timed out waiting for ' + what);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}
