'use strict';
// The stills comparison on small pictures made here: each limit met exactly, and each passed by one.
const test = require('node:test');
const assert = require('node:assert');
const { PNG } = require('pngjs');
const { compare, decode, decodeDataUrl } = require('./stills');

const kWidth = 20;
const kHeight = 10;   // 600 colour values

function picture(width = kWidth, height = kHeight) {
    const p = new PNG({ width, height });
    for (let i = 0; i < p.data.length; i += 4) {
        p.data[i] = (i / 4) % 200;
        p.data[i + 1] = 100;
        p.data[i + 2] = 220 - ((i / 4) % 200);   // room above for the changes below
        p.data[i + 3] = 255;
    }
    return p;
}

// A copy of `base` with `change(value, index)` applied to the first `count` colour values.
function changed(base, count, change) {
    const p = new PNG({ width: base.width, height: base.height });
    base.data.copy(p.data);
    let done = 0;
    for (let i = 0; i < p.data.length && done < count; ++i) {
        if (i % 4 === 3) continue;
        p.data[i] = change(p.data[i]);
        ++done;
    }
    return p;
}

test('the limits hold at their edge and fail one past it', () => {
    const base = picture();
    const values = kWidth * kHeight * 3;
    const cases = [
        { name: 'the same picture', other: base, ok: true, mean: 0 },
        { name: 'every value 2 levels up', other: changed(base, values, (v) => v + 2), ok: true, mean: 2 },
        { name: 'every value 3 levels up', other: changed(base, values, (v) => v + 3), ok: false, mean: 3, says: 'mean' },
        { name: '1 % of the values 9 levels up', other: changed(base, values / 100, (v) => v + 9), ok: true, far: 0.01 },
        { name: 'one value more 9 levels up', other: changed(base, values / 100 + 1, (v) => v + 9), ok: false, says: 'apart' },
        { name: '8 levels is not far', other: changed(base, values / 2, (v) => v + 8), ok: false, far: 0, says: 'mean' },
    ];
    for (const c of cases) {
        const result = compare(base, c.other);
        assert.strictEqual(result.ok, c.ok, `${c.name}: ${result.reason}`);
        if (c.mean !== undefined) assert.ok(Math.abs(result.mean - c.mean) < 1e-9, `${c.name}: mean ${result.mean}`);
        if (c.far !== undefined) assert.ok(Math.abs(result.farFraction - c.far) < 1e-9, `${c.name}: far ${result.farFraction}`);
        if (c.says) assert.match(result.reason, new RegExp(c.says), c.name);
    }
});

test('alpha is not compared, and the difference picture shows where the values differ', () => {
    const base = picture();
    const seeThrough = new PNG({ width: kWidth, height: kHeight });
    base.data.copy(seeThrough.data);
    for (let i = 3; i < seeThrough.data.length; i += 4) seeThrough.data[i] = 0;
    assert.strictEqual(compare(base, seeThrough).ok, true);

    const one = changed(base, 1, (v) => v + 20);
    const { difference } = compare(base, one);
    assert.deepStrictEqual([...difference.data.subarray(0, 8)], [160, 0, 0, 255, 0, 0, 0, 255]);
});

test('another size is a failure that says so', () => {
    const result = compare(picture(), picture(kWidth, kHeight + 1));
    assert.strictEqual(result.ok, false);
    assert.match(result.reason, /sizes differ: 20x10 against 20x11/);
});

test('a still handed back as a data address decodes to its picture', () => {
    const base = picture();
    const url = 'data:image/png;base64,' + PNG.sync.write(base).toString('base64');
    const back = decode(decodeDataUrl(url));
    assert.strictEqual(compare(base, back).mean, 0);
    assert.throws(() => decodeDataUrl('data:image/jpeg;base64,AAAA'), /not a PNG/);
});
