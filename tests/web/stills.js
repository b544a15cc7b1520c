'use strict';
// Compares a still of the page with the native program's still of the same time: the colour values
// (red, green, blue; alpha is not looked at) side by side. The limits are the ones the page must meet:
// a mean absolute difference of at most 2 levels and at most 1 % of the values more than 8 levels
// apart, per still. A picture of another size is a failure of its own, not a large difference.
const fs = require('fs');
const { PNG } = require('pngjs');

const kMeanLimit = 2;             // levels of 0..255
const kFarLevels = 8;             // a value further apart than this counts as far
const kFarFractionLimit = 0.01;   // of all the values compared

function decode(buffer) {
    return PNG.sync.read(buffer);
}

// Decodes a "data:image/png;base64,..." address as the page hands its stills back.
function decodeDataUrl(url) {
    const prefix = 'data:image/png;base64,';
    if (typeof url !== 'string' || !url.startsWith(prefix)) throw new Error('not a PNG data address');
    return Buffer.from(url.slice(prefix.length), 'base64');
}

// a and b: decoded pictures ({ width, height, data } with four bytes a pixel).
// Returns { ok, reason, mean, farFraction, difference } where difference is a picture of the
// absolute differences, scaled up so small ones show, for a person to look at.
function compare(a, b) {
    if (a.width !== b.width || a.height !== b.height)
        return { ok: false, reason: `sizes differ: ${a.width}x${a.height} against ${b.width}x${b.height}` };
    const difference = new PNG({ width: a.width, height: a.height });
    let total = 0;
    let far = 0;
    let count = 0;
    for (let i = 0; i < a.data.length; i += 4) {
        for (let c = 0; c < 3; ++c) {
            const d = Math.abs(a.data[i + c] - b.data[i + c]);
            total += d;
            if (d > kFarLevels) ++far;
            ++count;
            difference.data[i + c] = Math.min(255, d * 8);
        }
        difference.data[i + 3] = 255;
    }
    const mean = count ? total / count : 0;
    const farFraction = count ? far / count : 0;
    const problems = [];
    if (mean > kMeanLimit) problems.push(`mean difference ${mean.toFixed(3)} levels > ${kMeanLimit}`);
    if (farFraction > kFarFractionLimit)
        problems.push(`${(farFraction * 100).toFixed(3)} % of values more than ${kFarLevels} apart > ${kFarFractionLimit * 100} %`);
    return { ok: problems.length === 0, reason: problems.join('; '), mean, farFraction, difference };
}

function writePng(path, picture) {
    fs.writeFileSync(path, PNG.sync.write(picture));
}

module.exports = { compare, decode, decodeDataUrl, writePng, kMeanLimit, kFarLevels, kFarFractionLimit };
