'use strict';
// The browser tests of the web build: the site folder served on localhost, Debian's Chromium headless
// on its software WebGL 2, one page load per case.
//
//   node tests/web/run.js --site build-web/site --bin build/bin --song build/content/DO6DAZO.DMF
//                         --node-dmfplay build-web/node/dmfplay.js [--out DIR] [--only NAME,...]
//
// Cases: the stills of the page's capture mode against the native program's; a run clicked through
// as a person would; a missing and two damaged archives; a browser without WebGL 2; and the song
// rendered under Node against the native render. Pictures of a failed comparison are kept in --out
// (default build-web/test-out) and their paths printed. The exit status is 1 when any case fails.
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { serve } = require('./serve');
const { launch } = require('./browser');
const stills = require('./stills');

const kCaptureTimes = [5, 25, 60, 95, 120, 150, 190, 220];
const kCaptureTimeoutMs = 300000;
const kLoadTimeoutMs = 180000;     // Go to the first frames: the download and the load steps
const kErrorTimeoutMs = 60000;     // bad input must be said within this, never a spinning gauge
const kPlaySeconds = 4;            // demo time played before the screenshot

function parseArguments(argv) {
    const options = { site: null, bin: null, song: null, nodeDmfplay: null, out: 'build-web/test-out', only: null };
    for (let i = 0; i < argv.length; i += 2) {
        const key = argv[i].replace(/^--/, '').replace(/-(.)/g, (_, c) => c.toUpperCase());
        if (!argv[i].startsWith('--') || !(key in options)) throw new Error(`unknown option ${argv[i]}`);
        if (i + 1 >= argv.length) throw new Error(`${argv[i]} needs a value`);
        options[key] = argv[i + 1];
    }
    for (const needed of ['site', 'bin', 'song', 'nodeDmfplay'])
        if (!options[needed]) throw new Error(`--${needed.replace(/[A-Z]/g, (c) => '-' + c.toLowerCase())} is needed`);
    if (options.only) options.only = options.only.split(',');
    return options;
}

// What a page said on its console and what it threw, kept for the case that loaded it.
function watch(page) {
    const log = { errors: [], lines: [] };
    page.on('console', (message) => {
        log.lines.push(`${message.type()}: ${message.text()}`);
        if (message.type() === 'error') {
            const where = message.location() && message.location().url;
            log.errors.push(message.text() + (where ? ` (${where})` : ''));
        }
    });
    page.on('pageerror', (error) => log.errors.push(`uncaught: ${error.message}`));
    return log;
}

function check(problems, condition, text) {
    if (!condition) problems.push(text);
    return condition;
}

async function pageState(page) {
    return page.evaluate(() => (window.tarvex ? window.tarvex.state : undefined));
}

// Waits until the page's state is one of `states`; resolves to it, or to the state it was left in
// when the time ran out.
async function waitForState(page, states, timeoutMs) {
    try {
        await page.waitForFunction((wanted) => window.tarvex && wanted.includes(window.tarvex.state), states,
                                   { timeout: timeoutMs, polling: 100 });
    } catch (error) {
        if (error.name !== 'TimeoutError') throw error;
    }
    return pageState(page);
}

// One sentence: a single line, ending as a sentence does, neither empty nor a page of text.
function isOneSentence(text) {
    return typeof text === 'string' && !/\n/.test(text.trim()) && /^\S.{4,300}[.!]$/.test(text.trim());
}

async function captureCase({ context, site, options, problems }) {
    const nativeFolder = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvex-native-stills-'));
    try {
        const native = childProcess.spawnSync(path.join(options.bin, 'capture'),
            ['--renderer', 'gles3', '--times', kCaptureTimes.join(','), '-o', nativeFolder],
            { encoding: 'utf8', env: { SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy', ...process.env } });
        if (!check(problems, native.status === 0, `native capture failed (${native.status}): ${native.stderr}`)) return;

        const page = await context.newPage();
        const log = watch(page);
        await page.goto(`${site}/index.html?capture=${kCaptureTimes.join(',')}&nosound=1`);
        const state = await waitForState(page, ['done', 'error'], kCaptureTimeoutMs);
        if (!check(problems, state === 'done', `capture ended in state ${state}: ${await page.evaluate(() => window.tarvex && window.tarvex.error)}`)) {
            problems.push(...log.lines.slice(-10));
            return;
        }
        check(problems, !log.errors.some((e) => e.startsWith('uncaught')), `the page threw: ${log.errors.join(' | ')}`);
        const handed = await page.evaluate(() => window.tarvex.stills);
        await page.close();
        if (!check(problems, Array.isArray(handed) && handed.length === kCaptureTimes.length,
                   `expected ${kCaptureTimes.length} stills, got ${Array.isArray(handed) ? handed.length : typeof handed}`))
            return;

        for (let i = 0; i < kCaptureTimes.length; ++i) {
            const time = kCaptureTimes[i];
            const label = `still at ${time} s`;
            if (!check(problems, Number(handed[i].time) === time, `${label}: the page says its time is ${handed[i].time}`)) continue;
            const name = `frame_${time.toFixed(3).padStart(7, '0')}.png`;
            let web;
            try {
                web = stills.decode(stills.decodeDataUrl(handed[i].png));
            } catch (error) {
                problems.push(`${label}: ${error.message}`);
                continue;
            }
            const result = stills.compare(web, stills.decode(fs.readFileSync(path.join(nativeFolder, name))));
            console.log(`  ${label}: ` + (result.mean === undefined ? result.reason
                : `mean ${result.mean.toFixed(3)} levels, ${(result.farFraction * 100).toFixed(3)} % more than ${stills.kFarLevels} apart`));
            if (result.ok) continue;
            fs.mkdirSync(options.out, { recursive: true });
            const kept = { web: path.join(options.out, `web-${name}`), native: path.join(options.out, `native-${name}`),
                           difference: path.join(options.out, `difference-${name}`) };
            stills.writePng(kept.web, web);
            fs.copyFileSync(path.join(nativeFolder, name), kept.native);
            if (result.difference) stills.writePng(kept.difference, result.difference);
            problems.push(`${label}: ${result.reason}; kept ${kept.web}, ${kept.native}` + (result.difference ? `, ${kept.difference}` : ''));
        }
    } finally {
        fs.rmSync(nativeFolder, { recursive: true, force: true });
    }
}

// The share of the picture's pixels that are not its commonest colour.
function shareBesideCommonestColour(picture) {
    const counts = new Map();
    for (let i = 0; i < picture.data.length; i += 4) {
        const key = picture.data.readUInt32BE(i) | 0xff;
        counts.set(key, (counts.get(key) || 0) + 1);
    }
    const pixels = picture.width * picture.height;
    return 1 - Math.max(...counts.values()) / pixels;
}

async function playCase({ context, site, options, problems }) {
    const page = await context.newPage();
    const log = watch(page);
    await page.goto(`${site}/index.html`);
    check(problems, (await pageState(page)) === 'start', `the page starts in state ${await pageState(page)}`);
    // The dialog's picture comes from the program, once the browser has compiled it.
    await page.locator('#picture').waitFor({ state: 'visible', timeout: kLoadTimeoutMs }).catch(() => {});
    for (const id of ['start', 'picture', 'go', 'quit', 'fullscreen'])
        check(problems, await page.locator(`#${id}`).isVisible(), `#${id} is not shown on the start page`);

    // Every value the gauge takes, however briefly it shows.
    await page.evaluate(() => {
        const gauge = document.getElementById('gauge');
        window.gaugeSeen = [];
        new MutationObserver(() => window.gaugeSeen.push(Number(gauge.getAttribute('data-fraction'))))
            .observe(gauge, { attributes: true, attributeFilter: ['data-fraction'] });
    });
    await page.click('#go');
    const state = await waitForState(page, ['playing', 'error', 'done'], kLoadTimeoutMs);
    if (!check(problems, state === 'playing', `after Go the state is ${state}: ${await page.evaluate(() => window.tarvex.error)}`)) {
        problems.push(...log.lines.slice(-10));
        await page.close();
        return;
    }
    const gaugeSeen = await page.evaluate(() => window.gaugeSeen);
    check(problems, gaugeSeen.length > 1 && Math.max(...gaugeSeen) === 1 && gaugeSeen.every((f) => f >= 0 && f <= 1),
          `the gauge went through [${gaugeSeen.slice(0, 8).join(', ')}${gaugeSeen.length > 8 ? ', …' : ''}] (${gaugeSeen.length} values), not up to 1`);

    try {
        await page.waitForFunction((seconds) => window.tarvex.demoTime >= seconds, kPlaySeconds, { timeout: 60000, polling: 100 });
    } catch {
        problems.push(`the demo time stayed at ${await page.evaluate(() => window.tarvex.demoTime)} s`);
    }
    const playing = await page.evaluate(() => ({ state: window.tarvex.state, stats: window.tarvex.stats,
                                                 audio: window.tarvex.audioState, title: document.title }));
    check(problems, playing.state === 'playing', `the state became ${playing.state} during play`);
    check(problems, playing.stats && playing.stats.frames > 0 && playing.stats.firstFrameMs > 0,
          `stats while playing: ${JSON.stringify(playing.stats)}`);
    check(problems, /\d+[.,]\d\d fps ?\d+[.,]\d\d s/.test(playing.title), `the title "${playing.title}" carries no fps and time`);
    check(problems, playing.audio === 'running', `the audio context is ${playing.audio}`);
    const screenshot = await page.locator('#canvas').screenshot();
    const share = shareBesideCommonestColour(stills.decode(screenshot));
    if (!check(problems, share >= 0.005, `the canvas is blank: ${(share * 100).toFixed(2)} % of it differs from its commonest colour`)) {
        fs.mkdirSync(options.out, { recursive: true });
        const kept = path.join(options.out, 'web-play-canvas.png');
        fs.writeFileSync(kept, screenshot);
        problems.push(`kept ${kept}`);
    }

    await page.keyboard.press('Escape');
    const after = await waitForState(page, ['start'], 10000);
    check(problems, after === 'start', `Escape left the state at ${after}`);
    check(problems, await page.locator('#start').isVisible(), 'the start page is not shown after Escape');
    await page.click('#quit');
    const quit = await waitForState(page, ['done'], 10000);
    check(problems, quit === 'done', `Quit left the state at ${quit}`);
    check(problems, log.errors.length === 0, `the console had errors: ${log.errors.join(' | ')}`);
    console.log(`  played to ${playing.title}; first frame ${Math.round(playing.stats ? playing.stats.firstFrameMs : NaN)} ms after Go`);
    await page.close();
}

// Opens the page, presses Go when the page waits for it, and expects one sentence in #message.
async function expectSentence(context, url, label, problems, mustMention) {
    const page = await context.newPage();
    watch(page);
    await page.goto(url);
    let state = await waitForState(page, ['error'], 2000);
    if (state === 'start' && (await page.locator('#go').isVisible())) {
        await page.click('#go');
        state = await waitForState(page, ['error', 'playing', 'done'], kErrorTimeoutMs);
    }
    const said = await page.evaluate(() => ({
        error: window.tarvex && window.tarvex.error,
        message: document.getElementById('message') ? document.getElementById('message').innerText : null,
    }));
    if (check(problems, state === 'error', `${label}: state ${state} after ${kErrorTimeoutMs / 1000} s, not "error"`)) {
        check(problems, await page.locator('#message').isVisible(), `${label}: #message is not shown`);
        check(problems, isOneSentence(said.message), `${label}: #message is not one sentence: "${said.message}"`);
        check(problems, said.error === (said.message || '').trim(), `${label}: tarvex.error "${said.error}" is not the message`);
        check(problems, !(await page.locator('#gauge').isVisible()), `${label}: the gauge is still shown`);
        if (mustMention) check(problems, mustMention.test(said.message), `${label}: "${said.message}" does not say ${mustMention}`);
        console.log(`  ${label}: "${said.message}"`);
    }
    await page.close();
}

// Go clicked while the program is still arriving (held back here for two seconds, as a slow line
// would): the click is kept and the demo starts once the program is there.
async function earlyGoCase({ context, site, problems }) {
    const page = await context.newPage();
    await page.route('**/tarvex.wasm', async (route) => {
        await new Promise((resolve) => setTimeout(resolve, 2000));
        await route.continue();
    });
    await page.goto(`${site}/index.html?nosound=1`, { waitUntil: 'commit' });
    await page.waitForSelector('#go', { state: 'attached' });
    await page.click('#go', { force: true });
    const early = await page.evaluate(() => !document.getElementById('picture').getAttribute('src'));
    check(problems, early, 'the program had arrived before Go: the case shows nothing');
    const state = await waitForState(page, ['playing', 'error', 'done'], kLoadTimeoutMs);
    check(problems, state === 'playing', `after an early Go the state is ${state}: ${await page.evaluate(() => window.tarvex.error)}`);
    await page.close();
}

async function badInputCase({ context, site, options, problems, badFolder }) {
    const archive = fs.readFileSync(path.join(options.site, 'data.plk'));
    fs.writeFileSync(path.join(badFolder, 'short.plk'), archive.subarray(0, archive.length >> 1));
    const bytesChanged = Buffer.from(archive);
    bytesChanged.write('XYZ', 0, 'latin1');
    fs.writeFileSync(path.join(badFolder, 'changed.plk'), bytesChanged);
    await expectSentence(context, `${site}/index.html?data=missing.plk`, 'a missing archive', problems);
    await expectSentence(context, `${site}/index.html?data=short.plk`, 'an archive cut short', problems);
    await expectSentence(context, `${site}/index.html?data=changed.plk`, 'an archive with its first bytes changed', problems);
}

async function noWebGl2Case({ site, problems }) {
    const browser = await launch(['--disable-webgl2']);
    try {
        await expectSentence(browser.context, `${site}/index.html`, 'no WebGL 2', problems, /WebGL/i);
    } finally {
        await browser.close();
    }
}

async function songCase({ options, problems }) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvex-song-'));
    try {
        const webWav = path.join(folder, 'node.wav');
        const nativeWav = path.join(folder, 'native.wav');
        const node = childProcess.spawnSync(process.execPath, [options.nodeDmfplay, options.song, '--wav', webWav], { encoding: 'utf8' });
        const native = childProcess.spawnSync(path.join(options.bin, 'dmfplay'), [options.song, '--wav', nativeWav], { encoding: 'utf8' });
        if (!check(problems, node.status === 0, `node dmfplay failed (${node.status}): ${node.stderr}`)) return;
        if (!check(problems, native.status === 0, `native dmfplay failed (${native.status}): ${native.stderr}`)) return;
        const a = fs.readFileSync(webWav);
        const b = fs.readFileSync(nativeWav);
        let first = 0;
        while (first < a.length && first < b.length && a[first] === b[first]) ++first;
        check(problems, a.length === b.length && first === a.length,
              `the renders differ: ${a.length} and ${b.length} bytes, first difference at byte ${first}`);
        console.log(`  ${a.length} bytes under Node, ${b.length} native`);
    } finally {
        fs.rmSync(folder, { recursive: true, force: true });
    }
}

const kCases = [
    { name: 'capture', title: 'the capture mode\'s stills match the native gles3 stills', run: captureCase, browser: true },
    { name: 'play', title: 'a run clicked through: Go, the gauge, play with sound, Escape, Quit', run: playCase, browser: true },
    { name: 'early-go', title: 'Go clicked before the program has arrived starts the demo once it has', run: earlyGoCase, browser: true },
    { name: 'bad-input', title: 'a missing or damaged archive is said in one sentence', run: badInputCase, browser: true },
    { name: 'no-webgl2', title: 'a browser without WebGL 2 is told so in one sentence', run: noWebGl2Case },
    { name: 'song', title: 'the song under Node is the native render byte for byte', run: songCase },
];

async function main() {
    const options = parseArguments(process.argv.slice(2));
    const badFolder = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvex-bad-archives-'));
    const server = await serve([badFolder, options.site]);
    let browser = null;
    let passed = 0;
    let failed = 0;
    try {
        for (const testCase of kCases) {
            if (options.only && !options.only.includes(testCase.name)) continue;
            const started = Date.now();
            console.log(`web: ${testCase.name}: ${testCase.title}`);
            const problems = [];
            try {
                if (testCase.browser && !browser) browser = await launch();
                await testCase.run({ context: browser && browser.context, site: server.url, options, problems, badFolder });
            } catch (error) {
                problems.push(`stopped: ${error.stack || error}`);
            }
            const seconds = ((Date.now() - started) / 1000).toFixed(1);
            if (problems.length === 0) {
                ++passed;
                console.log(`ok ${testCase.name} (${seconds} s)`);
            } else {
                ++failed;
                console.log(`FAILED ${testCase.name} (${seconds} s):\n    ${problems.join('\n    ')}`);
            }
        }
    } finally {
        if (browser) await browser.close();
        await server.close();
        fs.rmSync(badFolder, { recursive: true, force: true });
    }
    console.log(`web: ${passed} passed, ${failed} failed`);
    process.exitCode = failed ? 1 : 0;
}

main().catch((error) => {
    console.error(`web: ${error.message}`);
    process.exitCode = 1;
});
