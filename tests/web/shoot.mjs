// SPDX-License-Identifier: MIT
// A picture of the page as the installed headless Chromium shows it:
//   node tests/web/shoot.mjs SITE_DIR QUERY FILE.png [WIDTH HEIGHT]
// e.g. QUERY "until=30&keys=yyy" for the test mode's display at 30 s.
// Waits until the test mode has shown its frame, or 3 s after the start.
import puppeteer from 'puppeteer-core';

import { launch, serve } from './browser.mjs';

const [site, query, file, width = '960', height = '760'] = process.argv.slice(2);
const { server, origin } = await serve(site);
const { browser, close } = await launch(puppeteer);
try {
  const page = await browser.newPage();
  await page.setViewport({ width: Number(width), height: Number(height) });
  await page.goto(`${origin}/?${query}`);
  if (query.includes('until='))
    await page.waitForFunction(() => ['shown', 'ended'].includes(window.tinsel.state), { timeout: 60000 });
  else await new Promise((resolve) => setTimeout(resolve, 3000));
  await page.screenshot({ path: file });
} finally {
  await close();
  server.kill();
}
