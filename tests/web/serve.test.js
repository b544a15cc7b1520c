'use strict';
// The tests' static server: folders looked up in turn, the WebAssembly type the browser's streaming
// compile insists on, and no way out of the folders it was given.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { serve } = require('./serve');

// A raw GET, so that a path with ".." reaches the server as written.
function get(url, requestPath) {
    return new Promise((resolve, reject) => {
        const { hostname, port } = new URL(url);
        http.get({ hostname, port, path: requestPath }, (response) => {
            const chunks = [];
            response.on('data', (chunk) => chunks.push(chunk));
            response.on('end', () => resolve({ status: response.statusCode, type: response.headers['content-type'],
                                               body: Buffer.concat(chunks).toString() }));
        }).on('error', reject);
    });
}

test('serves from the first folder holding the name, and nothing outside the folders', async () => {
    const top = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvex-serve-test-'));
    const first = path.join(top, 'first');
    const site = path.join(top, 'site');
    fs.mkdirSync(first);
    fs.mkdirSync(site);
    fs.writeFileSync(path.join(top, 'secret.txt'), 'outside');
    fs.writeFileSync(path.join(first, 'data.plk'), 'damaged copy');
    fs.writeFileSync(path.join(site, 'data.plk'), 'the archive');
    fs.writeFileSync(path.join(site, 'index.html'), '<p>page</p>');
    fs.writeFileSync(path.join(site, 'tarvex.wasm'), 'wasm');
    const server = await serve([first, site]);
    try {
        const cases = [
            { path: '/data.plk', status: 200, body: 'damaged copy' },
            { path: '/', status: 200, body: '<p>page</p>', type: /^text\/html/ },
            { path: '/index.html?capture=5,25&nosound=1', status: 200, body: '<p>page</p>' },
            { path: '/tarvex.wasm', status: 200, type: /^application\/wasm$/ },
            { path: '/missing.plk', status: 404 },
            { path: '/../secret.txt', status: 404 },
            { path: '/%2e%2e/secret.txt', status: 404 },
            { path: '/..%2fsecret.txt', status: 404 },
        ];
        for (const c of cases) {
            const got = await get(server.url, c.path);
            assert.strictEqual(got.status, c.status, c.path);
            if (c.body) assert.strictEqual(got.body, c.body, c.path);
            if (c.type) assert.match(got.type, c.type, c.path);
            assert.notStrictEqual(got.body, 'outside', c.path);
        }
    } finally {
        await server.close();
        fs.rmSync(top, { recursive: true, force: true });
    }
});
