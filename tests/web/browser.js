'use strict';
// Starts Debian's Chromium (or the one TARVEX_CHROMIUM names) headless through playwright-core.
// WebGL 2 comes from its software renderer, which it offers only when asked to. The machines this
// runs on have no network beyond localhost: the browser's own background traffic is turned off, or
// its refused connections fill the log and slow every start.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { chromium } = require('playwright-core');

function findChromium() {
    const setting = process.env.TARVEX_CHROMIUM;
    if (setting) {
        if (!fs.existsSync(setting)) throw new Error(`TARVEX_CHROMIUM names ${setting}, which is not there`);
        return setting;
    }
    for (const folder of (process.env.PATH || '').split(path.delimiter)) {
        for (const name of ['chromium', 'chromium-browser']) {
            const candidate = path.join(folder, name);
            try {
                fs.accessSync(candidate, fs.constants.X_OK);
                return candidate;
            } catch {}
        }
    }
    throw new Error('no chromium on PATH (scripts/install-deps installs Debian\'s); TARVEX_CHROMIUM may name another');
}

const kFlags = [
    '--enable-unsafe-swiftshader',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--no-first-run',
    '--disable-quic',
];

// Resolves to { browser, close() }; `extraFlags` are added to the usual ones. Each browser has a
// profile folder of its own, removed when it closes.
async function launch(extraFlags = []) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvex-chromium-'));
    const context = await chromium.launchPersistentContext(profile, {
        executablePath: findChromium(),
        headless: true,
        args: [...kFlags, ...extraFlags],
        viewport: { width: 1280, height: 720 },
    });
    return {
        context,
        close: async () => {
            await context.close().catch(() => {});
            fs.rmSync(profile, { recursive: true, force: true });
        },
    };
}

module.exports = { findChromium, launch };
