// SPDX-License-Identifier: MIT
// The page around the program: its address's options, the canvas, the sound
// through Web Audio, the demo directory in the browser's storage (IndexedDB),
// the shop's own files, the controls. The program (tinsel.js) calls the
// functions of Module.tinselPage; tests read window.tinsel.
'use strict';

const params = new URLSearchParams(location.search);
const kiosk = params.has('kiosk');
const until = params.get('until');
const testMode = until !== null;
const demoDir = testMode ? '/scratch' : '/demo';  // the test mode stores nothing
const soundRate = 48000;

const display = document.getElementById('display');
const native = document.getElementById('native');
const statusLine = document.getElementById('status');

const tinsel = (window.tinsel = { state: 'loading', status: null });

function say(text) {
  statusLine.textContent = text;
}

// ---- The picture: native pixels on #native, shown 4:3 on #display as large
// as its box allows, sharp: #display holds the picture widened by whole
// factors, and the browser blends that down to its size on the screen (as
// a graphics card filters a texture), so that only a pixel's boundary
// mixes two colours.
function paint() {
  const ratio = window.devicePixelRatio || 1;
  const box = display.parentElement;
  const h = Math.max(1, Math.floor(Math.min(box.clientHeight * ratio, (box.clientWidth * ratio * 3) / 4)));
  const w = Math.max(1, Math.floor((h * 4) / 3));
  display.style.width = w / ratio + 'px';
  display.style.height = h / ratio + 'px';
  const kx = Math.max(1, Math.ceil(w / native.width));
  const ky = Math.max(1, Math.ceil(h / native.height));
  if (display.width !== native.width * kx || display.height !== native.height * ky) {
    display.width = native.width * kx;
    display.height = native.height * ky;
  }
  const d = display.getContext('2d');
  d.imageSmoothingEnabled = false;
  d.drawImage(native, 0, 0, display.width, display.height);
}
window.addEventListener('resize', paint);
document.addEventListener('fullscreenchange', paint);

function show(rgb, width, height) {
  if (native.width !== width || native.height !== height) {
    native.width = width;
    native.height = height;
  }
  const c = native.getContext('2d');
  const image = c.createImageData(width, height);
  const rgba = image.data;
  for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) {
    rgba[j] = rgb[i];
    rgba[j + 1] = rgb[i + 1];
    rgba[j + 2] = rgb[i + 2];
    rgba[j + 3] = 255;
  }
  c.putImageData(image, 0, 0);
  paint();
}

// ---- The sound: the speaker's samples as they come, each block at its own
// time on the audio clock, through an analyser (for tests) to the output.
let audio = null;
let analyser = null;

function openAudio() {
  if (audio || testMode) return;
  try {
    audio = new AudioContext({ sampleRate: soundRate, latencyHint: 'interactive' });
  } catch (e) {
    say('No sound: ' + e.message);
    return;
  }
  analyser = audio.createAnalyser();
  analyser.fftSize = 2048;
  analyser.connect(audio.destination);
}
function soundOn() {
  return audio !== null && audio.state === 'running';
}
function play(samples, at) {
  const buffer = audio.createBuffer(1, samples.length, soundRate);
  const channel = buffer.getChannelData(0);
  for (let i = 0; i < samples.length; ++i) channel[i] = samples[i] / 32768;
  const source = audio.createBufferSource();
  source.buffer = buffer;
  source.connect(analyser);
  const now = audio.currentTime;
  if (at >= now) {
    source.start(at);
  } else if (at + buffer.duration > now) {
    source.start(now, now - at);  // late: what is past is not played
  }
}
tinsel.audioLevel = () => {
  if (!analyser) return 0;
  const data = new Float32Array(analyser.fftSize);
  analyser.getFloatTimeDomainData(data);
  return data.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
};
// Browsers start sound only after a gesture: any click or key resumes it.
for (const type of ['pointerdown', 'keydown']) {
  document.addEventListener(type, () => {
    if (audio && audio.state === 'suspended') audio.resume();
  });
}

// ---- The demo directory, kept in IndexedDB.
let stored = false;
let syncing = false;
let syncAgain = false;
function persist() {
  if (!stored) return;
  if (syncing) {
    syncAgain = true;
    return;
  }
  syncing = true;
  FS.syncfs(false, (error) => {
    syncing = false;
    if (error) say('The demo directory could not be saved: ' + error);
    if (syncAgain) {
      syncAgain = false;
      persist();
    }
  });
}
function forgetName() {
  for (const name of FS.readdir(demoDir))
    if (name.toLowerCase() === 'dealer.pic') FS.unlink(demoDir + '/' + name);
  persist();
  const reload = () => (syncing ? setTimeout(reload, 50) : location.reload());
  reload();
}

// ---- The shop's own picture libraries and path files: named in
// libraries.txt next to the page, one a line, they replace the built-in ones.
async function fetchShopFiles() {
  const list = await fetch('libraries.txt', { cache: 'no-cache' });
  if (!list.ok) return false;
  const names = (await list.text())
    .split('\n')
    .map((line) => line.replace(/#.*/, '').trim())
    .filter((name) => /^[a-z0-9_-]+\.(pl|dat)$/i.test(name));
  if (names.length === 0) return false;
  FS.mkdir('/shop');
  for (const name of names) {
    const file = await fetch(name, { cache: 'no-cache' });
    if (!file.ok) {
      say(name + ': ' + file.status + ' ' + file.statusText + ', the built-in one plays');
      continue;
    }
    FS.writeFile('/shop/' + name, new Uint8Array(await file.arrayBuffer()));
  }
  return true;
}

// ---- The run.
function words(shop) {
  const args = ['--dir', demoDir];
  if (params.has('keys')) args.push('--keys', params.get('keys'));
  for (const name of ['machine', 'adapter'])
    if (params.has(name)) args.push('--' + name, params.get(name));
  if (testMode) args.push('--until', until);
  if (params.has('music')) args.push('--music', 'yes');
  else if (kiosk) args.push('--music', 'no');
  if (shop) args.push('--shop', '/shop');
  return args;
}

let shopFiles = false;
function start() {
  document.getElementById('start').hidden = true;
  openAudio();
  if (audio && audio.state === 'suspended') audio.resume();
  tinsel.state = 'running';
  say(testMode ? 'Running to ' + until + ' s of demo time...' : 'Playing');
  Module.callMain(words(shopFiles));
}

function ended(status) {
  if (testMode && status === 0) {
    tinsel.state = 'shown';
    say('The display at ' + until + ' s of demo time');
  } else {
    tinsel.state = 'ended';
    say('The demonstration ended (status ' + status + ')');
  }
  tinsel.status = status;
}

async function ready() {
  FS.mkdir(demoDir);
  if (!testMode) {
    FS.mount(FS.filesystems.IDBFS, {}, demoDir);
    await new Promise((done) =>
      FS.syncfs(true, (error) => {
        if (error) say('The saved store name could not be read: ' + error);
        else stored = true;
        done();
      }),
    );
  }
  shopFiles = await fetchShopFiles();
  if (kiosk || testMode) {
    start();
  } else {
    const button = document.getElementById('start');
    button.hidden = false;
    button.focus();
    button.addEventListener('click', start, { once: true });
    say('Ready');
  }
}

if (kiosk) document.body.classList.add('bare');
// A button gives the keyboard back at once: Enter and the space bar are the program's.
function button(id, action) {
  const element = document.getElementById(id);
  element.addEventListener('click', () => {
    element.blur();
    action();
  });
}
const fullScreen = () => document.getElementById('box').requestFullscreen();
button('break', () => Module._tinsel_press_break());
button('forget', forgetName);
button('fullscreen', fullScreen);
display.addEventListener('dblclick', fullScreen);

var Module = {
  noInitialRun: true,
  print: (text) => console.log(text),
  printErr: (text) => console.error(text),
  onRuntimeInitialized: () => {
    ready().catch((e) => {
      say('The page could not start: ' + e.message);
      console.error(e);
    });
  },
  tinselPage: {
    show,
    clock: () => (soundOn() ? audio.currentTime : performance.now() / 1000),
    clockSource: () => (soundOn() ? 1 : 0),
    soundOn,
    play,
    nextFrame: () => new Promise((resolve) => requestAnimationFrame(() => resolve())),
    persist,
    ended,
  },
};
paint();
