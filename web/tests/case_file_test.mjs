// The case file's TOML on its own, without the browser: numbers written
// read back to their bits, strings escaped, and the parser's places.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { parseToml, tomlNumber, tomlString } from '../page/case_file.js';

// The shortest text of a double, as the engine writes it: JavaScript's, with
// the sign of zero kept.
const shortest = (v) => (Object.is(v, -0) ? '-0' : String(v));

describe('a number written reads back to the same double', () => {
  const values = [0, -0, 1, -2.5, 0.1, 1e-300, 5e-324, 2 ** 53, 2 ** 53 + 2, 2 ** 63, -(2 ** 63),
    1.2345678901234568e20, 1e21, 1.7976931348623157e308, 123456789012345];
  for (const v of values) {
    test(shortest(v), () => {
      const parsed = parseToml(`x = ${tomlNumber(shortest(v))}\n`);
      assert.equal(parsed.error, undefined, parsed.error);
      assert.ok(Object.is(parsed.entries[0].value.value, v), `${tomlNumber(shortest(v))}`);
    });
  }
});

test('a string written reads back to the same text', () => {
  for (const text of ['m', 'µg "per" L\\', 'tab\there', 'line\nbreak', '\u007f', '']) {
    const parsed = parseToml(`conc-unit = ${tomlString(text)}\n`);
    assert.equal(parsed.entries[0].value.value, text);
  }
});

describe('the parser', () => {
  test('keys, their lines, values and the skipped tables', () => {
    const parsed = parseToml('\ufeff# case\r\nvelocity = 1_000\r\n\r\n"t" = [ 1, 2.5e0, # first\n  +3 ]\n' +
      "boundary = 'third' # comment\n[uncertain]\nvelocity = {dist = \"normal\", mean = 1, sd = 0.1}\n" +
      '[correlation]\nmatrix = [[1, 0.5],\n [0.5, 1]]\n[other]\nk = 1\n');
    // An inline uncertainty table at the top is skipped as well.
    assert.deepEqual(parseToml('uncertain = {velocity = {dist = "uniform", low = 1, high = 2}}\nc0 = 1\n')
      .entries.map((e) => e.key), ['c0']);
    assert.equal(parsed.error, undefined, parsed.error);
    assert.deepEqual(parsed.entries.map((e) => [e.key, e.line, e.value.type]),
      [['velocity', 2, 'integer'], ['t', 4, 'array'], ['boundary', 6, 'string'], ['other', 12, 'table']]);
    assert.equal(parsed.entries[0].value.value, 1000);
    assert.deepEqual(parsed.entries[1].value.items.map((i) => i.value), [1, 2.5, 3]);
    assert.equal(parsed.entries[2].value.value, 'third');
  });

  const refused = [
    ['velocity = \n', 1],
    ['a = 1\nb = "open\n', 2],
    ['a = 1\na = 2\n', 2],
    ['x = [1, 2\n', 2],
    ['a = 1 2\n', 1],
    ['a = 007\n', 1],
    ['a = 9223372036854775808\n', 1],
    ['a.b = 1\n', 1],
    ['a = 1.\n', 1],
    ['a = "\\q"\n', 1],
  ];
  for (const [text, line] of refused) {
    test(`refuses ${JSON.stringify(text)} at line ${line}`, () => {
      const parsed = parseToml(text);
      assert.ok(parsed.error, 'no error');
      assert.equal(parsed.line, line);
    });
  }
});
