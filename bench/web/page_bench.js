'use strict';
// The page's frame rate in headless Chromium against the native program's, on this machine, in one run.
//
//   node bench/web/page_bench.js [--site build-web/site] [--bin build/bin] [--size 640x384] [--span SECONDS]
//                                [--capped] [--gl llvmpipe|swiftshader]
//
// The browser: the site served on localhost, the page opened with ?size=WxH&nosound=1, Go clicked, and
// the production played for SPAN seconds of demo time (default: to its end). Its frame rate is the
// page's own count (window.tarvex.stats: frames over the time since the first frame) and the median
// of the rates of single frames (the gaps between animation frames, which the page draws one frame
// each); the first frame after Go is the page's firstFrameMs. Chromium runs without its frame-rate
// limit and vsync, as the native benchmark draws flat out; --capped keeps the display's limit.
// The browser's WebGL: by default Mesa's llvmpipe through ANGLE's EGL back end (--gl llvmpipe), the
// rasteriser the native program draws with here, so the ratio is that of the two programs rather
// than of two software rasterisers; --gl swiftshader takes Chromium's own, as the tests do.
// The native side: demo_bench on the gles3 renderer at the same size, whose "all" row is the median
// rate of frames every 0.5 s over the whole timeline, and its "Go to first frame" time.
const childProcess = require('child_process');
const path = require('path');
const { serve } = require('../../tests/web/serve');
const { launch } = require('../../tests/web/browser');

const kGlFlags = {
    llvmpipe: ['--use-angle=gl-egl', '--ignore-gpu-blocklist'],
    swiftshader: [],
};

function parseArguments(argv) {
    const options = { site: 'build-web/site', bin: 'build/bin', size: '640x384', span: null, capped: false, gl: 'llvmpipe' };
    for (let i = 0; i < argv.length; ++i) {
        const key = argv[i].replace(/^--/, '');
        if (key === 'capped') { options.capped = true; continue; }
        if (!(key in options) || i + 1 >= argv.length) throw new Error(`unknown option or missing value: ${argv[i]}`);
        options[key] = argv[++i];
    }
    if (!(options.gl in kGlFlags)) throw new Error(`--gl takes llvmpipe or swiftshader, not ${options.gl}`);
    if (!/^\d+x\d+$/.test(options.size)) throw new Error(`--size takes WxH, not ${options.size}`);
    if (options.span !== null && !(Number(options.span) > 0)) throw new Error(`--span takes seconds, not ${options.span}`);
    return options;
}

function median(values) {
    const sorted = [...values].sort((a, b) => a - b);
    if (!sorted.length) return NaN;
    const middle = sorted.length >> 1;
    return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function nativeFigures(options) {
    const run = childProcess.spawnSync(path.join(options.bin, 'demo_bench'),
        ['--runs', '1', '--renderer', 'gles3', '--size', options.size],
        { encoding: 'utf8', env: { SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy', ...process.env } });
    if (run.status !== 0) throw new Error(`demo_bench failed (${run.status}): ${run.stderr}`);
    const all = /^all\s+\S+\s+\d+\s+([\d.]+)\s+([\d.]+)/m.exec(run.stdout);
    const first = /Go to first frame: ([\d.]+) ms/.exec(run.stdout);
    if (!all || !first) throw new Error(`demo_bench printed no "all" row or first frame:\n${run.stdout}`);
    return { medianFps: Number(all[2]), lowestFps: Number(all[1]), firstFrameMs: Number(first[1]) };
}

async function browserFigures(options) {
    const server = await serve([path.resolve(options.site)]);
    const flags = [...kGlFlags[options.gl], ...(options.capped ? [] : ['--disable-frame-rate-limit', '--disable-gpu-vsync'])];
    const browser = await launch(flags);
    try {
        const page = await browser.context.newPage();
        await page.goto(`${server.url}/index.html?size=${options.size}&nosound=1`);
        await page.click('#go');
        await page.waitForFunction(() => window.tarvex.state === 'playing' || window.tarvex.state === 'error',
                                   null, { timeout: 300000, polling: 100 });
        if ((await page.evaluate(() => window.tarvex.state)) === 'error')
            throw new Error(`the page says: ${await page.evaluate(() => window.tarvex.error)}`);
        // The gaps between animation frames, from the first one after play began.
        await page.evaluate(() => {
            window.benchGaps = [];
            let last = null;
            const tick = (now) => {
                if (last !== null) window.benchGaps.push(now - last);
                last = now;
                if (window.tarvex.state === 'playing') requestAnimationFrame(tick);
            };
            requestAnimationFrame(tick);
        });
        const span = options.span === null ? Infinity : Number(options.span);
        await page.waitForFunction((seconds) => window.tarvex.state !== 'playing' || window.tarvex.demoTime >= seconds,
                                   span, { timeout: 0, polling: 250 });
        const result = await page.evaluate(() => ({ stats: { ...window.tarvex.stats }, demoTime: window.tarvex.demoTime,
                                                    gaps: window.benchGaps, renderer: (() => {
            const gl = document.createElement('canvas').getContext('webgl2');
            const info = gl && gl.getExtension('WEBGL_debug_renderer_info');
            return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : 'unknown';
        })() }));
        return {
            meanFps: result.stats.frames * 1000 / result.stats.elapsedMs,
            medianFps: 1000 / median(result.gaps.filter((gap) => gap > 0)),
            frames: result.stats.frames,
            seconds: result.stats.elapsedMs / 1000,
            demoTime: result.demoTime,
            firstFrameMs: result.stats.firstFrameMs,
            renderer: result.renderer,
        };
    } finally {
        await browser.close();
        await server.close();
    }
}

async function main() {
    const options = parseArguments(process.argv.slice(2));
    const native = nativeFigures(options);
    const web = await browserFigures(options);
    const f = (value) => value.toFixed(1);
    console.log(`size ${options.size}, browser renderer ${web.renderer}${options.capped ? ', frame rate capped' : ''}`);
    console.log(`browser: ${web.frames} frames in ${f(web.seconds)} s (to demo time ${f(web.demoTime)} s): ` +
                `${f(web.meanFps)} fps mean, ${f(web.medianFps)} fps median; first frame ${f(web.firstFrameMs)} ms after Go`);
    console.log(`native:  demo_bench gles3 over the whole timeline: ${f(native.medianFps)} fps median, ` +
                `${f(native.lowestFps)} fps lowest; first frame ${f(native.firstFrameMs)} ms after Go`);
    console.log(`ratio browser/native (median frame rates): ${(web.medianFps / native.medianFps).toFixed(2)}`);
    if (options.span !== null)
        console.log('(the browser played a part of the production, the native figure is of the whole: without --span both are)');
}

main().catch((error) => {
    console.error(`page_bench: ${error.message}`);
    process.exitCode = 1;
});
