'use strict';
// A plain static file server on a free localhost port, as any host would serve the site folder: no
// special headers (the page must work without cross-origin isolation). Several folders may be given;
// a name is looked up in each in turn, so a test can lay bad archives in a folder of its own beside
// the built site without touching it.
const fs = require('fs');
const http = require('http');
const path = require('path');

const kTypes = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.png': 'image/png',
    '.jpg': 'image/jpeg',
    '.css': 'text/css; charset=utf-8',
    '.json': 'application/json',
};

// The file a request names inside `root`, or null for a name that leaves it.
function fileIn(root, requestPath) {
    let name;
    try {
        name = decodeURIComponent(requestPath.split('?')[0]);
    } catch {
        return null;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.resolve(root, '.' + path.posix.normalize('/' + name));
    return file.startsWith(path.resolve(root) + path.sep) ? file : null;
}

// Resolves to { url, close() } once listening on 127.0.0.1.
function serve(roots) {
    const server = http.createServer((request, response) => {
        if (request.method !== 'GET' && request.method !== 'HEAD') {
            response.writeHead(405).end();
            return;
        }
        for (const root of roots) {
            const file = fileIn(root, request.url);
            if (!file) break;
            let stat;
            try {
                stat = fs.statSync(file);
            } catch {
                continue;
            }
            if (!stat.isFile()) continue;
            response.writeHead(200, {
                'Content-Type': kTypes[path.extname(file).toLowerCase()] || 'application/octet-stream',
                'Content-Length': stat.size,
                'Cache-Control': 'no-store',
            });
            if (request.method === 'HEAD') response.end();
            else fs.createReadStream(file).pipe(response);
            return;
        }
        response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
    });
    return new Promise((resolve, reject) => {
        server.on('error', reject);
        server.listen(0, '127.0.0.1', () => {
            resolve({
                url: `http://127.0.0.1:${server.address().port}`,
                close: () => new Promise((done) => {
                    server.close(done);
                    server.closeAllConnections();
                }),
            });
        });
    });
}

module.exports = { serve };
