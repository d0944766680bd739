// SPDX-License-Identifier: MIT
// What the page's scripts share: a folder on a local web server, and the
// installed Chromium started headless with a fresh profile of its own.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

// python3's web server for dir on a free port of 127.0.0.1, which it tells
// on its first line. Its request log (standard error) is not kept.
export async function serve(dir) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '-d', dir], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const port = await new Promise((resolve, reject) => {
    let seen = '';
    server.stdout.on('data', (chunk) => {
      seen += chunk;
      const found = /port (\d+)/.exec(seen);
      if (found) resolve(Number(found[1]));
    });
    server.on('exit', (code) => reject(new Error(`the web server ended with ${code}`)));
  });
  return { server, origin: `http://127.0.0.1:${port}` };
}

// Chromium headless without a GPU and without reaching the network by
// itself, in a new profile; --no-sandbox only for root, who cannot start it
// otherwise. close() ends the browser and removes the profile.
export async function launch(puppeteer, executablePath = '/usr/bin/chromium') {
  const profile = mkdtempSync(join(tmpdir(), 'tinsel-chromium-'));
  const browser = await puppeteer.launch({
    executablePath,
    headless: true,
    args: [
      '--headless',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      `--user-data-dir=${profile}`,
      ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
    ],
  });
  const close = async () => {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}
