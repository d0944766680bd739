// SPDX-License-Identifier: MIT
// The page in a real browser: serves the built page on 127.0.0.1, opens it in
// the installed headless Chromium and checks
//   - the test mode's display at demo times 1, 30 and 60 with the keys "yyy"
//     (and on the jr and the at with the enhanced adapter) equals, pixel for
//     pixel, the headless program's --screenshot then; the jr with the
//     enhanced adapter is refused;
//   - the kiosk starts without a click or controls and answers the music
//     question itself;
//   - keys typed on the page reach the program: the store name typed into
//     the first-run setup is saved as the same "dealer.pic" a headless run
//     with the same keys saves, it is kept across a reload (the setup does
//     not run again), and "forget the name" removes it; the Ctrl-Break
//     button ends the program;
//   - a shop's own file named in libraries.txt next to the page replaces
//     the built-in one: the display equals the headless run's with --data;
//   - the sound graph runs: Web Audio's output is not silent while the
//     music plays;
//   - and no page logs an error on the console or throws.
//
// usage: node page_test.mjs SITE_DIR TINSEL_BINARY DATA_DIR [CHROMIUM]
// (DATA_DIR: the built default data, for a shop's own files)
// Exit status 0 when all hold, 1 otherwise, 77 (skipped) when SITE_DIR has
// no page (the browser's build is not made).
import { spawnSync } from 'node:child_process';
import { copyFileSync, cpSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { launch, serve } from './browser.mjs';

const [site, tinsel, defaultData, chromium = '/usr/bin/chromium'] = process.argv.slice(2);
if (!site || !tinsel || !defaultData) {
  console.error('usage: node page_test.mjs SITE_DIR TINSEL_BINARY DATA_DIR [CHROMIUM]');
  process.exit(2);
}
if (!existsSync(join(site, 'index.html')) || !existsSync(join(site, 'tinsel.wasm'))) {
  console.log(`no page in ${site}: build it with cmake --workflow --preset web`);
  process.exit(77);
}
const puppeteer = await import('puppeteer-core')
  .then((module) => module.default)
  .catch(() => {
    console.error('puppeteer-core is not installed: npm ci --prefix tests/web');
    process.exit(1);
  });

const scratch = mkdtempSync(join(tmpdir(), 'tinsel-page-'));
const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The headless program, with a fresh demo directory; returns that directory.
function runHeadless(name, args) {
  const dir = join(scratch, name);
  const run = spawnSync(tinsel, ['--headless', '--dir', dir, ...args], { encoding: 'utf8' });
  if (run.error) throw run.error;
  return { dir, status: run.status, stderr: run.stderr };
}


const keysHeadless = 'nToy Shop{down}' + '{left}'.repeat(8) + 'Main St{enter}y';
async function typeName(page) {
  const press = async (key) => {
    await page.keyboard.press(key);
    await sleep(40);
  };
  const type = async (text) => {
    for (const c of text) await press(c);
  };
  await press('n');
  await type('Toy Shop');
  await press('ArrowDown');
  for (let i = 0; i < 8; ++i) await press('ArrowLeft');
  await type('Main St');
  await press('Enter');
  await press('y');
}

const { server, origin } = await serve(site);
const { browser, close } = await launch(puppeteer, chromium);

const consoleErrors = [];
async function open(path, at = origin) {
  const page = await browser.newPage();
  page.on('console', (message) => {
    if (message.type() === 'error') consoleErrors.push(`${path}: ${message.text()}`);
  });
  page.on('pageerror', (error) => consoleErrors.push(`${path}: ${error.message}`));
  await page.goto(at + path);
  return page;
}

// The native pixels of the page's display against a PNG, compared in the
// page (the browser decodes the PNG exactly: it has no colour profile).
async function compareWithPng(page, file) {
  const png = readFileSync(file).toString('base64');
  return page.evaluate(async (data) => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + data;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const c = canvas.getContext('2d');
    c.drawImage(image, 0, 0);
    const want = c.getImageData(0, 0, image.width, image.height).data;
    const native = document.getElementById('native');
    const have = native.getContext('2d').getImageData(0, 0, native.width, native.height).data;
    const size = `${native.width} x ${native.height}, the headless screenshot ${image.width} x ${image.height}`;
    if (native.width !== image.width || native.height !== image.height) return `the page shows ${size}`;
    let differing = 0;
    let first = null;
    for (let i = 0; i < want.length; i += 4) {
      if (want[i] !== have[i] || want[i + 1] !== have[i + 1] || want[i + 2] !== have[i + 2] || have[i + 3] !== 255) {
        ++differing;
        first ??= `x ${(i / 4) % image.width}, y ${Math.floor(i / 4 / image.width)}`;
      }
    }
    return differing === 0 ? '' : `${differing} pixels differ, the first at ${first}`;
  }, png);
}

// The screen the program shows: its native width and its colour at a
// corner, once the program has drawn one.
async function waitForScreen(page, width, rgb, what) {
  try {
    await page.waitForFunction(
      (width, rgb) => {
        const native = document.getElementById('native');
        if (native.width !== width) return false;
        const p = native.getContext('2d').getImageData(0, 0, 1, 1).data;
        return p[3] === 255 && p[0] === rgb[0] && p[1] === rgb[1] && p[2] === rgb[2];
      },
      { timeout: 20000, polling: 100 },
      width,
      rgb,
    );
    return true;
  } catch {
    const seen = await page.evaluate(() => {
      const native = document.getElementById('native');
      return `${native.width} x ${native.height}, ${Array.from(native.getContext('2d').getImageData(0, 0, 1, 1).data)}, ${window.tinsel.state}`;
    });
    console.log(`  (no ${what} within 20 s: the page shows ${seen})`);
    return false;
  }
}
const textBlue = [0x00, 0x00, 0xaa];  // both text screens' background, colour 1
const setupWidth = 640;  // 80-column text
const promptWidth = 320;  // 40-column text

// The demo directory's files as IndexedDB holds them: Emscripten's IDBFS
// keeps one database per mount point, one record per path.
async function inIndexedDb(page) {
  for (let i = 0; i < 50; ++i) {
    const keys = await page.evaluate(
      () =>
        new Promise((resolve) => {
          const request = indexedDB.open('/demo');
          request.onerror = () => resolve([]);
          request.onsuccess = () => {
            const db = request.result;
            const stores = Array.from(db.objectStoreNames);
            if (stores.length === 0) return resolve([]);
            const all = db.transaction(stores[0]).objectStore(stores[0]).getAllKeys();
            all.onsuccess = () => resolve(all.result.map(String));
            all.onerror = () => resolve([]);
          };
        }),
    );
    if (keys.some((k) => k.toLowerCase() === '/demo/dealer.pic')) return true;
    await sleep(100);
  }
  return false;
}

async function storedName(page) {
  return page.evaluate(() => {
    const name = FS.readdir('/demo').find((n) => n.toLowerCase() === 'dealer.pic');
    return name ? Array.from(FS.readFile('/demo/' + name)) : null;
  });
}

try {
  // The test mode against the headless screenshots, on each kind of machine.
  const cases = [
    { t: 1, query: '' },
    { t: 30, query: '' },
    { t: 60, query: '' },
    { t: 30, query: '&machine=jr', options: ['--machine', 'jr'] },
    { t: 20, query: '&machine=at&adapter=enhanced', options: ['--machine', 'at', '--adapter', 'enhanced'] },
  ];
  for (const [i, c] of cases.entries()) {
    const shot = join(scratch, `shot-${i}.png`);
    const run = runHeadless(`shot-${i}`, [...(c.options ?? []), '--keys', 'yyy', '--screenshot', `${c.t}=${shot}`, '--break-after', `${c.t + 1}`]);
    check(run.status === 0, `the headless run${c.query} ends at its Ctrl-Break (status ${run.status} ${run.stderr})`);
    const page = await open(`/?until=${c.t}&keys=yyy${c.query}`);
    await page.waitForFunction(() => ['shown', 'ended'].includes(window.tinsel.state), { timeout: 60000 });
    const state = await page.evaluate(() => window.tinsel.state);
    check(state === 'shown', `the test mode${c.query} shows the display at ${c.t} s (the page is ${state})`);
    const difference = await compareWithPng(page, shot);
    check(difference === '', `the display${c.query} at ${c.t} s equals the headless screenshot${difference ? ': ' + difference : ''}`);
    await page.close();
  }

  // A shop's own path file next to a copy of the page: the skater's path
  // reversed, seen at 76 s.
  {
    const shopData = join(scratch, 'shop-data');
    const shopSite = join(scratch, 'shop-site');
    mkdirSync(shopData);
    for (const name of readdirSync(defaultData))
      if (/\.(pl|dat)$/.test(name)) copyFileSync(join(defaultData, name), join(shopData, name));
    const path = readFileSync(join(shopData, 'yccc.dat'));
    const words = [];
    for (let i = 0; i + 1 < path.length; i += 2) words.push(path.readUInt16LE(i));
    words.reverse().forEach((w, i) => path.writeUInt16LE(w, 2 * i));
    writeFileSync(join(shopData, 'yccc.dat'), path);
    cpSync(site, shopSite, { recursive: true });
    copyFileSync(join(shopData, 'yccc.dat'), join(shopSite, 'yccc.dat'));
    writeFileSync(join(shopSite, 'libraries.txt'), '# the shop\'s own\nyccc.dat\n');
    const t = 76;
    const own = join(scratch, 'shop-own.png');
    const builtin = join(scratch, 'shop-builtin.png');
    runHeadless('shop-own', ['--data', shopData, '--keys', 'yyy', '--screenshot', `${t}=${own}`, '--break-after', `${t + 1}`]);
    runHeadless('shop-builtin', ['--keys', 'yyy', '--screenshot', `${t}=${builtin}`, '--break-after', `${t + 1}`]);
    const shop = await serve(shopSite);
    try {
      const page = await open(`/?until=${t}&keys=yyy`, shop.origin);
      await page.waitForFunction(() => ['shown', 'ended'].includes(window.tinsel.state), { timeout: 60000 });
      const difference = await compareWithPng(page, own);
      check(difference === '', `the shop's own yccc.dat plays, as with --data${difference ? ': ' + difference : ''}`);
      check((await compareWithPng(page, builtin)) !== '', 'and the built-in one does not');
      await page.close();
    } finally {
      shop.server.kill();
    }
  }

  // A machine that never existed is refused, as on the command line.
  {
    const page = await open('/?until=1&machine=jr&adapter=enhanced');
    await page.waitForFunction(() => ['shown', 'ended'].includes(window.tinsel.state), { timeout: 60000 });
    const status = await page.evaluate(() => window.tinsel.status);
    check(status === 64, `the jr with the enhanced adapter ends the page with status 64 (${status})`);
    const refused = consoleErrors.filter((e) => e.includes('machine=jr&adapter=enhanced'));
    check(refused.length === 1, `and says why on the console (${refused.join('; ')})`);
    consoleErrors.splice(0, consoleErrors.length, ...consoleErrors.filter((e) => !refused.includes(e)));
    await page.close();
  }

  // The first run's setup through the page's keyboard.
  const named = runHeadless('named', ['--keys', keysHeadless]);
  const wanted = Array.from(readFileSync(join(named.dir, 'dealer.pic')));
  let page = await open('/');
  await page.waitForSelector('#start:not([hidden])');
  await page.click('#start');
  check(await waitForScreen(page, setupWidth, textBlue, 'setup'), 'a first start runs the setup');
  await typeName(page);
  check(await waitForScreen(page, promptWidth, textBlue, 'music prompt'), 'the typed name ends the setup: the music prompt');
  const saved = await storedName(page);
  check(
    saved !== null && saved.length === wanted.length && saved.every((b, i) => b === wanted[i]),
    `the typed name is saved as the headless run saves it (${saved ? saved.length : 'no'} bytes, ${wanted.length} wanted)`,
  );

  check(await inIndexedDb(page), 'the saved name reaches the browser\'s storage (IndexedDB)');

  // The music through Web Audio: its loudest over a few seconds.
  await page.keyboard.press('y');
  let loudest = 0;
  for (let i = 0; i < 80 && loudest < 0.05; ++i) {
    await sleep(50);
    loudest = Math.max(loudest, await page.evaluate(() => window.tinsel.audioLevel()));
  }
  check(loudest >= 0.05, `Web Audio's output is not silent while the music plays (peak ${loudest.toFixed(3)})`);

  // Kept across a reload: the program asks about music at once.
  await page.reload();
  await page.waitForSelector('#start:not([hidden])');
  await page.click('#start');
  check(await waitForScreen(page, promptWidth, textBlue, 'music prompt'), 'after a reload the saved name skips the setup');
  const kept = await storedName(page);
  check(kept !== null && kept.every((b, i) => b === wanted[i]), 'the saved name is the one typed');

  // Ctrl-Break at the music question ends the program, status 0.
  await page.click('#break');
  const ended = await page
    .waitForFunction(() => window.tinsel.state === 'ended', { timeout: 10000 })
    .then(() => page.evaluate(() => window.tinsel.status), () => 'not ended');
  check(ended === 0, `the Ctrl-Break button ends the program with status 0 (${ended})`);

  // Forgotten: the page reloads itself and the setup runs again.
  await page.click('#forget');
  await page.waitForNavigation();
  await page.waitForSelector('#start:not([hidden])');
  check((await storedName(page)) === null, '"forget the name" removes the saved name');
  await page.click('#start');
  check(await waitForScreen(page, setupWidth, textBlue, 'setup'), 'after "forget the name" the setup runs again');
  await page.close();

  // The kiosk (after the pages that store a name: one page of a site at a
  // time keeps the demo directory): no controls, no click, the music
  // question answered.
  {
    const page = await open('/?kiosk&keys=yy');
    const controls = await page.evaluate(() => document.getElementById('controls').offsetParent === null);
    check(controls, 'the kiosk shows no controls');
    check(await waitForScreen(page, promptWidth, textBlue, 'music prompt'), 'the kiosk starts without a click');
    const title = await page
      .waitForFunction(
        () => {
          const native = document.getElementById('native');
          const p = native.getContext('2d').getImageData(0, 0, 1, 1).data;
          return native.width === 320 && !(p[0] === 0 && p[1] === 0 && p[2] === 0xaa);
        },
        { timeout: 20000, polling: 100 },
      )
      .then(() => true, () => false);
    check(title, 'the kiosk answers the music question and plays on');
    await page.close();
  }

  check(consoleErrors.length === 0, `no console error${consoleErrors.length ? ': ' + consoleErrors.join('; ') : ''}`);
} catch (error) {
  check(false, `the test ran to its end: ${error.stack}`);
} finally {
  await close();
  server.kill();
  rmSync(scratch, { recursive: true, force: true });
}
process.exit(failures.length === 0 ? 0 : 1);
