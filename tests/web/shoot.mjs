// SPDX-License-Identifier: MIT
// A picture of the page as the installed headless Chromium shows it:
//   node tests/web/shoot.mjs SITE_DIR QUERY FILE.png [WIDTH HEIGHT]
// e.g. QUERY "until=30&keys=yyy" for the test mode's display at 30 s.
// Waits until the test mode has shown its frame, or 3 s after the start.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

const [site, query, file, width = '960', height = '760'] = process.argv.slice(2);
const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '-d', site], {
  stdio: ['ignore', 'pipe', 'ignore'],
});
const port = await new Promise((resolve) => {
  let seen = '';
  server.stdout.on('data', (chunk) => {
    seen += chunk;
    const found = /port (\d+)/.exec(seen);
    if (found) resolve(Number(found[1]));
  });
});
const profile = mkdtempSync(join(tmpdir(), 'tinsel-chromium-'));
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
    ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
});
try {
  const page = await browser.newPage();
  await page.setViewport({ width: Number(width), height: Number(height) });
  await page.goto(`http://127.0.0.1:${port}/?${query}`);
  if (query.includes('until='))
    await page.waitForFunction(() => ['shown', 'ended'].includes(window.tinsel.state), { timeout: 60000 });
  else await new Promise((resolve) => setTimeout(resolve, 3000));
  await page.screenshot({ path: file });
} finally {
  await browser.close();
  server.kill();
  rmSync(profile, { recursive: true, force: true });
}
