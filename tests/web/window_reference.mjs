// The window's own pictures of a screen, for comparison with the page's: the native program
// in a window on a display server of the test's own (Xvfb), its every picture read from
// the file its test hook writes (PSR_TEST_FRAME_FILE, binary PPM of 720 x 400).
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

function readFrame(file) {
  let bytes;
  try {
    bytes = fs.readFileSync(file);
  } catch {
    return null;
  }
  const header = 'P6\n720 400\n255\n';
  if (bytes.subarray(0, header.length).toString('latin1') !== header) return null;
  const rgb = bytes.subarray(header.length);
  const rgba = Buffer.alloc(720 * 400 * 4);
  for (let i = 0, o = 0; i < rgb.length; i += 3, o += 4) {
    rgba[o] = rgb[i];
    rgba[o + 1] = rgb[i + 1];
    rgba[o + 2] = rgb[i + 2];
    rgba[o + 3] = 255;
  }
  return rgba;
}

// The distinct pictures the window shows at its start (the title with its blinking cursor,
// in both phases), as RGBA.
export async function windowTitlePictures(program, wanted = 2, timeoutMs = 10000) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'psr-window-'));
  const frameFile = path.join(dir, 'frame.ppm');
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-nolisten', 'tcp', '-screen', '0', '1024x768x24'],
                     {stdio: ['ignore', 'ignore', 'ignore', 'pipe']});
  const display = await new Promise((resolve, reject) => {
    let seen = '';
    xvfb.stdio[3].on('data', (chunk) => {
      seen += chunk;
      if (seen.includes('\n')) resolve(':' + seen.trim());
    });
    xvfb.on('exit', () => reject(new Error('Xvfb ended')));
  });
  const env = {...process.env, DISPLAY: display, SDL_AUDIODRIVER: 'dummy',
               PSR_TEST_FRAME_FILE: frameFile};
  delete env.WAYLAND_DISPLAY;
  const game = spawn(program, ['--window'], {env, stdio: 'ignore'});
  const pictures = [];
  const until = Date.now() + timeoutMs;
  try {
    while (pictures.length < wanted && Date.now() < until) {
      const frame = readFrame(frameFile);
      if (frame && !pictures.some((known) => known.equals(frame))) pictures.push(frame);
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
  } finally {
    game.kill('SIGKILL');
    xvfb.kill();
    fs.rmSync(dir, {recursive: true, force: true});
  }
  return pictures;
}
