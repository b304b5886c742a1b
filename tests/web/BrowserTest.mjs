// The web build in a real browser: Debian's Chromium, headless with its software WebGL2,
// driven over the DevTools protocol (puppeteer-core, pinned in tools/package-lock.json)
// against build/web/ served on the loopback address.
//   node tests/web/BrowserTest.mjs WEB_DIR OUT_DIR
// Checks the page's start (no console error, the start-up and scene-load lines), the
// autopilot passing level 1 and a reload resuming level 2, a touch drag reshaping the slime,
// and the page without WebGL2; writes screenshots to OUT_DIR and prints the figures: the
// compressed download, the first frame after navigation, level 1's frame times.
import { createRequire } from 'node:module';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const puppeteer = createRequire(path.join(root, 'tools/package.json'))('puppeteer-core');
const [webArg, outDir] = process.argv.slice(2);
if (!webArg || !outDir) {
  console.error('usage: node tests/web/BrowserTest.mjs WEB_DIR OUT_DIR');
  process.exit(2);
}
const webDir = path.resolve(webArg);
fs.mkdirSync(outDir, { recursive: true });
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const failures = [];
const check = (ok, what) => {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
};
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The folder as a static web server serves it (the types browsers need for the module).
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = http.createServer((request, response) => {
  const name = new URL(request.url, 'http://host').pathname.replace(/\/$/, '/index.html');
  const file = path.join(webDir, path.normalize(name));
  if (!file.startsWith(webDir + path.sep)) return response.writeHead(403).end();
  fs.readFile(file, (error, bytes) => {
    if (error) return response.writeHead(404).end();
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    response.end(bytes);
  });
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const base = `http://127.0.0.1:${server.address().port}/`;

const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio'],
});

// A page in a fresh profile of its own (empty browser storage), with its console kept.
async function openPage(viewport) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(viewport);
  const log = { lines: [], errors: [] };
  page.on('console', (m) => {
    log.lines.push(m.text());
    if (m.type() === 'error') log.errors.push(m.text());
  });
  page.on('pageerror', (e) => log.errors.push(e.message));
  return { context, page, log };
}

async function waitForLine(log, line, from, seconds) {
  for (let waited = 0; waited < seconds * 10; ++waited) {
    if (log.lines.indexOf(line, from) >= 0) return true;
    await sleep(100);
  }
  return false;
}

// The slime's extent in a screenshot: the box of its saturated green below the middle (the
// ghost in the gates and the HUD's bar are above it), read through the browser's own decoder.
async function slimeBox(page, png) {
  return page.evaluate(async (data) => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + data;
    await image.decode();
    const canvas = new OffscreenCanvas(image.width, image.height);
    const g2d = canvas.getContext('2d');
    g2d.drawImage(image, 0, 0);
    const { data: px, width, height } = g2d.getImageData(0, 0, image.width, image.height);
    let x0 = width, x1 = -1, y0 = height, y1 = -1;
    for (let y = Math.floor(height / 2); y < height; ++y)
      for (let x = 0; x < width; ++x) {
        const i = 4 * (y * width + x), r = px[i], g = px[i + 1], b = px[i + 2];
        if (g > 150 && g - r > 90 && g - b > 50) {
          x0 = Math.min(x0, x); x1 = Math.max(x1, x); y0 = Math.min(y0, y); y1 = Math.max(y1, y);
        }
      }
    return x1 < 0 ? null : { width: x1 - x0 + 1, height: y1 - y0 + 1 };
  }, Buffer.from(png).toString('base64'));
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor(sorted.length / 2)] : NaN;
};
const figures = {};

try {
  // 1. The plain page: start-up, the launch scene opening level 1, a clean console.
  {
    const { context, page, log } = await openPage({ width: 540, height: 960 });
    await page.goto(base);
    check(await waitForLine(log, 'Scene loaded: GameScene_1', 0, 30), 'the page opens GameScene_1');
    check(log.lines.includes('AppInitializer:Initialize'), 'the log shows AppInitializer:Initialize');
    check(log.lines.indexOf('AppInitializer:Initialize') < log.lines.indexOf('Scene loaded: Launch'),
          'start-up runs before the launch scene loads');
    check(await page.$eval('#loading', (e) => getComputedStyle(e).display === 'none'),
          'the loading bar is gone once the game runs');
    await sleep(1500);
    const shot = await page.screenshot({ path: path.join(outDir, 'web-540x960.png') });
    check((await slimeBox(page, shot)) !== null, 'the 540 x 960 screenshot shows the slime');
    figures.firstFrame = await page.evaluate(() => Module.firstFrameAt);
    check(log.errors.length === 0, `no console error (${log.errors.join(' | ') || 'none'})`);
    await context.close();
  }

  // 2. The autopilot passes level 1; the stored level brings a reload to level 2.
  {
    const { context, page, log } = await openPage({ width: 540, height: 960 });
    await page.goto(base + '?autopilot');
    check(await waitForLine(log, 'Scene loaded: GameScene_1', 0, 30), 'the autopilot page opens GameScene_1');
    const times = await page.evaluate(() => Module.frameTimes.length);
    const passed = await waitForLine(log, 'Scene loaded: GameScene_2', 0, 180);
    check(passed, 'the autopilot passes level 1 and GameScene_2 loads');
    check(await page.evaluate(() => Module.slimegateAudio === undefined),
          'no sound before a person touched the page (the autopilot is no person)');
    if (passed) {
      const level1 = await page.evaluate((from) => Module.frameTimes.slice(from), times);
      figures.stepMedian = median(level1);
      figures.frames = level1.length;
      figures.levelSeconds = await page.evaluate(() => performance.now() / 1000);
    }
    check(log.lines.filter((l) => l === 'Scene loaded: GameScene_1').length === 1,
          'the autopilot run never restarts level 1');
    await sleep(1000);  // the stored settings reach the browser's storage
    const from = log.lines.length;
    await page.goto(base);
    check(await waitForLine(log, 'Scene loaded: Launch', from, 30), 'the reloaded page starts');
    const resumed = await waitForLine(log, 'Scene loaded: GameScene_2', from, 10);
    check(resumed && !log.lines.slice(from).includes('Scene loaded: GameScene_1'),
          'after a reload the stored level opens GameScene_2');
    check(log.errors.length === 0, `no console error (${log.errors.join(' | ') || 'none'})`);
    await context.close();
  }

  // 3. A phone: portrait, pixel ratio 3, touch only. The canvas has the device's pixels.
  {
    const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
    const { context, page, log } = await openPage(phone);
    await page.goto(base);
    check(await waitForLine(log, 'Scene loaded: GameScene_1', 0, 30), 'the phone page opens GameScene_1');
    check(await page.evaluate(() => {
      const c = document.getElementById('canvas');
      return c.width === 3 * 390 && c.height === 3 * 844;
    }), 'the canvas has the device pixels (1170 x 2532)');
    // Another try when the slime happens to be inside a gate's wall at that moment.
    let seen = false;
    for (let tries = 0; tries < 3 && !seen; ++tries)
      seen = (await slimeBox(page, await page.screenshot({ path: path.join(outDir, 'web-390x844@3.png') }))) !== null;
    check(seen, 'the 390 x 844 screenshot at pixel ratio 3 shows the slime');
    check(await page.evaluate(() => window.scrollY === 0 && document.scrollingElement.scrollHeight <= innerHeight),
          'the page does not scroll');
    check(log.errors.length === 0, `no console error (${log.errors.join(' | ') || 'none'})`);
    await context.close();
  }

  // 4. A finger dragged upwards on a portrait touch page stretches the slime tall and thin.
  // Small, so that software rendering keeps up; the frames are captured straight from the
  // compositor (the usual screenshot call resets the page's emulation, which cancels a held
  // touch). The drag starts at once: the first gate, cut for the rest shape, comes 2 s in.
  {
    const portrait = { width: 270, height: 480, isMobile: true, hasTouch: true };
    const { context, page, log } = await openPage(portrait);
    await page.goto(base + '?scene=GameScene_1');
    check(await waitForLine(log, 'Scene loaded: GameScene_1', 0, 30), 'the touch page opens GameScene_1');
    const cdp = await page.createCDPSession();
    const capture = async () => Buffer.from((await cdp.send('Page.captureScreenshot', { format: 'png' })).data, 'base64');
    const ratio = (box) => (box ? box.height / box.width : NaN);
    const rest = ratio(await slimeBox(page, await capture()));
    await page.touchscreen.touchStart(135, 380);
    for (const y of [360, 340, 320, 300]) await page.touchscreen.touchMove(135, y);
    let held = NaN;
    for (let tries = 0; tries < 15 && !(held > 1.8 && held > 1.5 * rest); ++tries) {
      await sleep(100);
      held = ratio(await slimeBox(page, await capture()));
    }
    await page.touchscreen.touchEnd();
    console.log(`     slime height/width at rest ${rest.toFixed(2)}, dragged up ${held.toFixed(2)}`);
    check(held > 1.8 && held > 1.5 * rest, 'a touch drag upwards stretches the slime tall and thin');
    // The lifted finger let the page sound: the first gate's chime or thud plays.
    let played = 0;
    for (let waited = 0; waited < 50 && !played; ++waited) {
      await sleep(100);
      played = await page.evaluate(() => (Module.slimegateAudio && Module.slimegateAudio.played) || 0);
    }
    check(played > 0, "after the first touch the game's sounds play");
    check(log.errors.length === 0, `no console error (${log.errors.join(' | ') || 'none'})`);
    await context.close();
  }

  // 5. A scene the build list does not name: one error line, and the page says so.
  {
    const { context, page, log } = await openPage({ width: 540, height: 960 });
    await page.goto(base + '?scene=NoSuchScene');
    let shown = false;
    for (let waited = 0; waited < 100 && !shown; ++waited) {
      await sleep(100);
      shown = await page.$eval('#error', (e) => getComputedStyle(e).display !== 'none' && e.textContent);
    }
    check(typeof shown === 'string' && shown.includes('NoSuchScene'), 'an unknown ?scene= is shown on the page');
    check(log.errors.length > 0 && log.errors.every((l) => l.startsWith('error: ')),
          "and logged as the engine's error lines");
    await context.close();
  }

  // 6. A browser without WebGL2: the page says so.
  {
    const { context, page } = await openPage({ width: 540, height: 960 });
    await page.evaluateOnNewDocument(() => {
      const get = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return kind === 'webgl2' ? null : get.call(this, kind, ...rest);
      };
    });
    await page.goto(base);
    const shown = await page.$eval('#error', (e) => getComputedStyle(e).display !== 'none' && e.textContent);
    check(typeof shown === 'string' && shown.includes('WebGL2'), 'without WebGL2 the page shows an error');
    await context.close();
  }
} finally {
  await browser.close();
  server.close();
}

// The download as a server compressing it would send it.
let compressed = 0;
for (const name of ['index.html', 'slimegate.js', 'slimegate.wasm', 'slimegate.data'])
  compressed += zlib.gzipSync(fs.readFileSync(path.join(webDir, name)), { level: 9 }).length;
check(compressed <= 8 * 1024 * 1024, `the compressed download is at most 8 MB (${(compressed / 1048576).toFixed(2)} MB)`);
console.log(`figure: download ${(compressed / 1048576).toFixed(2)} MB gzip-compressed`);
console.log(`figure: first frame drawn ${figures.firstFrame?.toFixed(0)} ms after navigation (target: within 3000 ms)`);
console.log(`figure: level 1, ${figures.frames} frames: median step ${figures.stepMedian?.toFixed(2)} ms`);
if (failures.length) {
  console.error(`browser test: ${failures.length} check(s) failed`);
  process.exit(1);
}
console.log('browser test: all checks passed');
