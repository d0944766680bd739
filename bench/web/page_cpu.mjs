// SPDX-License-Identifier: MIT
// The processor time of the page while the scenes play, with sound:
//   node bench/web/page_cpu.mjs [SECONDS] [SITE_DIR]   (default 60, build/web)
// Serves the page on 127.0.0.1, opens it in the installed headless Chromium
// (the packages of tests/web: npm ci --prefix tests/web), starts it with the
// keys "yyy" (the default name, music on) and, once the music plays, takes
// the processor time of each of the browser's processes from /proc over
// SECONDS of wall time. Prints the share of one core of the page's renderer,
// of all the browser's processes together (renderer, GPU, audio, the
// browser itself), and the renderer's main-thread task time by DevTools'
// performance metrics. Linux only.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { launch, serve } from '../../tests/web/browser.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(here, '../../tests/web/package.json'));
const puppeteer = (await import(require.resolve('puppeteer-core'))).default;

const seconds = Number(process.argv[2] ?? 60);
const site = process.argv[3] ?? join(here, '../../build/web');
const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// user + system ticks of a process (fields 14 and 15 of /proc/PID/stat).
function cpuTicks(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return Number(fields[11]) + Number(fields[12]);
  } catch {
    return 0;
  }
}
function descendants(pid) {
  const out = [];
  const children = (p) => {
    try {
      return readFileSync(`/proc/${p}/task/${p}/children`, 'utf8').trim().split(/\s+/).filter(Boolean).map(Number);
    } catch {
      return [];
    }
  };
  const walk = (p) => {
    out.push(p);
    for (const c of children(p)) walk(c);
  };
  walk(pid);
  return out;
}
function commandLine(pid) {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').join(' ');
  } catch {
    return '';
  }
}

const { server, origin } = await serve(site);
const { browser, close } = await launch(puppeteer);
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 960 });
  await page.goto(`${origin}/?keys=yyy`);
  await page.waitForSelector('#start:not([hidden])');
  await page.click('#start');
  await page.waitForFunction(() => window.tinsel.audioLevel() > 0.05, { timeout: 30000, polling: 20 });

  const client = await page.createCDPSession();
  await client.send('Performance.enable');
  const taskTime = async () =>
    (await client.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const pids = descendants(browser.process().pid);
  const renderers = pids.filter((p) => commandLine(p).includes('--type=renderer'));
  const before = new Map(pids.map((p) => [p, cpuTicks(p)]));
  const task0 = await taskTime();
  const t0 = performance.now();
  await sleep(seconds * 1000);
  const wall = (performance.now() - t0) / 1000;
  const task = (await taskTime()) - task0;
  const used = (list) => list.reduce((sum, p) => sum + (cpuTicks(p) - (before.get(p) ?? 0)), 0) / ticksPerSecond;
  const share = (s) => `${((100 * s) / wall).toFixed(2)} % of one core`;
  const demo = await page.evaluate(() => document.getElementById('status').textContent);
  console.log(`wall ${wall.toFixed(1)} s (${demo})`);
  console.log(`renderer processes: ${used(renderers).toFixed(2)} s, ${share(used(renderers))}`);
  console.log(`all the browser's processes: ${used(pids).toFixed(2)} s, ${share(used(pids))}`);
  console.log(`the page's main-thread tasks (DevTools TaskDuration): ${task.toFixed(2)} s, ${share(task)}`);
} finally {
  await close();
  server.kill();
}
