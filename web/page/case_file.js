// The kit's TOML case file on the page: written from the form so that
// `soltran-kit table FILE` runs it unchanged, and read back with the kit's
// rules for its flat keys (the first refused key in the kit's key order,
// the kit's messages, "NAME:LINE: " before them).

// The keys the page has fields for; the kit knows a few more.
export const PAGE_KEYS = ['boundary', 'concentration', 'c0', 'velocity', 'dispersion', 'dispersivity', 'diffusion',
  'retardation', 'decay', 'decay-phase', 'pulse', 'x', 't', 'length-unit', 'time-unit', 'conc-unit',
  'source', 'source-width', 'source-thickness', 'mass-rate', 'porosity', 'aquifer-thickness', 'water-table',
  'dispersivity-transverse', 'dispersivity-vertical', 'source-decay', 'tolerance', 'y', 'z',
  'model', 'beta', 'omega', 'column-length', 'alpha', 'mobile-fraction', 'decay-sorbed', 'inlet',
  'initial', 'production', 'production-second'];
const KIT_ONLY_KEYS = ['arithmetic', 'approximation', 'compare', 'inlet-file'];
const LIST_KEYS = ['x', 't', 'y', 'z'];
const WORD_KEYS = ['boundary', 'concentration', 'source', 'decay-phase', 'model', 'length-unit', 'time-unit', 'conc-unit'];
// The tables the uncertainty subcommand reads; every other one runs without them.
const SKIPPED_TABLES = ['uncertain', 'correlation'];
const SMALLEST_NORMAL = 2.2250738585072014e-308;

export function tomlString(text) {
  let out = '"';
  for (const ch of text) {
    const code = ch.codePointAt(0);
    if (ch === '"' || ch === '\\') out += `\\${ch}`;
    else if (code < 0x20 || code === 0x7f) out += `\\u${code.toString(16).padStart(4, '0')}`;
    else out += ch;
  }
  return `${out}"`;
}

// A double as a TOML number that reads back to the same bits: the shortest
// text, with ".0" where it would read as an integer that loses the sign of
// zero or passes the 64-bit integers.
export function tomlNumber(shortestText) {
  if (/^-?[0-9]+$/.test(shortestText) && (shortestText === '-0' || shortestText.length > 15)) {
    return `${shortestText}.0`;
  }
  return shortestText;
}

// ---- reading -------------------------------------------------------------

class TomlError extends Error {
  constructor(line, message) {
    super(message);
    this.line = line;
  }
}

// The flat TOML of a case file: [{key, line, value}] where a value is
// {type: 'string'|'integer'|'float'|'boolean'|'array', text, value, items}.
// A table header other than the skipped ones is a key of its own (type
// 'table'), as the kit's parser gives it.
export function parseToml(source) {
  let text = source.startsWith('\ufeff') ? source.slice(1) : source;
  text = text.replace(/\r\n/g, '\n');
  let pos = 0;
  let line = 1;
  const entries = [];
  const seen = new Set();
  let skipping = false;  // in a table: its keys are not the case's

  const peek = () => text[pos];
  const fail = (message) => { throw new TomlError(line, message); };
  const advance = () => { if (text[pos] === '\n') ++line; ++pos; };
  const blanks = () => { while (peek() === ' ' || peek() === '\t') advance(); };
  const comment = () => { if (peek() === '#') while (pos < text.length && peek() !== '\n') advance(); };
  // Blanks, comments and line breaks (inside an array).
  const space = () => {
    for (;;) {
      blanks();
      comment();
      if (peek() === '\n') advance();
      else return;
    }
  };
  const endOfLine = () => {
    blanks();
    comment();
    if (pos < text.length && peek() !== '\n') fail('expected the end of the line');
    if (pos < text.length) advance();
  };

  const basicString = () => {
    advance();  // "
    let out = '';
    for (;;) {
      if (pos >= text.length || peek() === '\n') fail('a string is never closed');
      const ch = peek();
      advance();
      if (ch === '"') return out;
      if (ch !== '\\') { out += ch; continue; }
      const e = peek();
      advance();
      const simple = { b: '\b', t: '\t', n: '\n', f: '\f', r: '\r', '"': '"', '\\': '\\' };
      if (e in simple) { out += simple[e]; continue; }
      if (e === 'u' || e === 'U') {
        const digits = text.substr(pos, e === 'u' ? 4 : 8);
        if (!/^[0-9A-Fa-f]+$/.test(digits) || digits.length !== (e === 'u' ? 4 : 8)) fail('a bad escape in a string');
        pos += digits.length;
        out += String.fromCodePoint(parseInt(digits, 16));
        continue;
      }
      fail('a bad escape in a string');
    }
  };
  const literalString = () => {
    advance();  // '
    const end = text.indexOf("'", pos);
    const stop = text.indexOf('\n', pos);
    if (end < 0 || (stop >= 0 && stop < end)) fail('a string is never closed');
    const out = text.slice(pos, end);
    pos = end + 1;
    return out;
  };

  const scalar = () => {
    const start = pos;
    while (pos < text.length && /[0-9A-Za-z_+\-.:]/.test(peek())) advance();
    const word = text.slice(start, pos);
    if (word === 'true' || word === 'false') return { type: 'boolean', text: word, value: word === 'true' };
    if (/^[+-]?(inf|nan)$/.test(word)) {
      return { type: 'float', text: word, value: word.includes('nan') ? NaN : (word[0] === '-' ? -Infinity : Infinity) };
    }
    const digits = '[0-9](?:_?[0-9])*';
    if (new RegExp(`^[+-]?(?:0|[1-9](?:_?[0-9])*)$`).test(word)) {
      const big = BigInt(word.replace(/_/g, ''));
      if (big > 9223372036854775807n || big < -9223372036854775808n) fail(`integer ${word} does not fit in 64 bits`);
      return { type: 'integer', text: word, value: Number(big) };
    }
    const based = /^0([xob])([0-9A-Fa-f](?:_?[0-9A-Fa-f])*)$/.exec(word);
    if (based) {
      const big = BigInt(`0${based[1]}${based[2].replace(/_/g, '')}`);
      if (big > 9223372036854775807n) fail(`integer ${word} does not fit in 64 bits`);
      return { type: 'integer', text: word, value: Number(big) };
    }
    if (new RegExp(`^[+-]?(?:0|[1-9](?:_?[0-9])*)(?:\\.${digits})?(?:[eE][+-]?${digits})?$`).test(word)
        && /[.eE]/.test(word)) {
      return { type: 'float', text: word, value: Number(word.replace(/_/g, '')) };
    }
    fail(word === '' ? 'expected a value' : `'${word}' is not a TOML value`);
    return null;
  };

  const value = (depth) => {
    const ch = peek();
    if (ch === '"') {
      if (text.startsWith('"""', pos)) fail('multi-line strings are not read here');
      return { type: 'string', value: basicString() };
    }
    if (ch === "'") return { type: 'string', value: literalString() };
    if (ch === '[') {
      advance();
      const items = [];
      for (;;) {
        space();
        if (peek() === ']') { advance(); break; }
        items.push({ line, ...value(depth + 1) });
        space();
        if (peek() === ',') { advance(); continue; }
        if (peek() === ']') { advance(); break; }
        fail('expected , or ] in an array');
      }
      return { type: 'array', items };
    }
    if (ch === '{') {
      // Read whole (the uncertainty tables hold them); no case value is one.
      advance();
      blanks();
      if (peek() === '}') { advance(); return { type: 'table' }; }
      for (;;) {
        blanks();
        key();
        blanks();
        if (peek() !== '=') fail('expected = in an inline table');
        advance();
        blanks();
        value(depth + 1);
        blanks();
        if (peek() === ',') { advance(); continue; }
        if (peek() === '}') { advance(); return { type: 'table' }; }
        fail('expected , or } in an inline table');
      }
    }
    return scalar();
  };

  const key = () => {
    if (peek() === '"') return basicString();
    if (peek() === "'") return literalString();
    const start = pos;
    while (pos < text.length && /[A-Za-z0-9_-]/.test(peek())) advance();
    if (pos === start) fail('expected a key');
    return text.slice(start, pos);
  };

  try {
    while (pos < text.length) {
      space();
      if (pos >= text.length) break;
      const at = line;
      if (peek() === '[') {
        if (text.startsWith('[[', pos)) fail('an array of tables is no case value');
        advance();
        blanks();
        const name = key();
        blanks();
        if (peek() !== ']') fail('expected ] after the table name');
        advance();
        endOfLine();
        if (seen.has(name)) throw new TomlError(at, `key '${name}' is given twice`);
        seen.add(name);
        if (!SKIPPED_TABLES.includes(name)) entries.push({ key: name, line: at, value: { type: 'table' } });
        skipping = true;
        continue;
      }
      const name = key();
      blanks();
      if (peek() === '.') fail('dotted keys are no case keys');
      if (peek() !== '=') fail(`expected = after key '${name}'`);
      advance();
      blanks();
      const v = value(0);
      endOfLine();
      if (skipping) continue;
      if (seen.has(name)) throw new TomlError(at, `key '${name}' is given twice`);
      seen.add(name);
      if (!(SKIPPED_TABLES.includes(name) && v.type === 'table')) entries.push({ key: name, line: at, value: v });
    }
  } catch (e) {
    if (e instanceof TomlError) return { error: e.message, line: e.line };
    throw e;
  }
  return { entries };
}

// A TOML number as the kit takes it: null, or its refusal (a float too
// small for a double is checked against its text).
function numberRefusal(engine, key, v) {
  if (!Number.isFinite(v.value)) return `--${key} must be a finite number`;
  if (v.type === 'float' && Math.abs(v.value) < SMALLEST_NORMAL) {
    const text = v.text.replace(/_/g, '').replace(/^\+/, '');
    const read = engine.number(key, text);
    if (read.error && !read.error.includes('must be a finite number')) return read.error;
  }
  return null;
}

// The case of a file's text named `name`: {fields, x, t, y, z} with the
// form's texts of its keys, or {error} with the kit's message.
export function readCaseFile(engine, source, name) {
  const parsed = parseToml(source);
  if (parsed.error) return { error: `${name}:${parsed.line}: ${parsed.error}` };
  // The kit goes through the keys in their sorted order.
  const entries = parsed.entries.slice().sort((a, b) => (a.key < b.key ? -1 : a.key > b.key ? 1 : 0));
  const fields = {};
  const lists = {};
  for (const { key, line, value: v } of entries) {
    const place = `${name}:${line}`;
    const known = PAGE_KEYS.includes(key);
    if (!known) {
      if (KIT_ONLY_KEYS.includes(key)) {
        return { error: `${place}: key '${key}' has no field on this page (soltran-kit takes it)` };
      }
      return { error: `${place}: unknown key '${key}' (the keys are the long option names)` };
    }
    const refuse = (message) => ({ error: `${place}: ${message}` });
    const isList = LIST_KEYS.includes(key);
    if (key === 'water-table' && v.type !== 'string') {
      // A flag: a boolean, or the words true and false.
      if (v.type === 'integer' || v.type === 'float') return refuse(`--${key} is a flag (true or false), not a number`);
      if (v.type !== 'boolean') return refuse(`--${key} must be true or false`);
      const error = engine.set(key, String(v.value));
      if (error) return refuse(error);
      fields[key] = String(v.value);
    } else if (v.type === 'string') {
      if (isList) {
        const read = engine.list(key, v.value);
        if (read.error) return refuse(read.error);
        lists[key] = Array.from(read.values);
      } else if (WORD_KEYS.includes(key) && key.endsWith('-unit')) {
        fields[key] = v.value;
      } else {
        const error = engine.set(key, v.value);
        if (error) return refuse(error);
        fields[key] = v.value;
      }
    } else if (v.type === 'integer' || v.type === 'float') {
      const refusal = numberRefusal(engine, key, v);
      if (refusal) return refuse(refusal);
      if (WORD_KEYS.includes(key)) return refuse(`--${key} takes a word, not a number`);
      if (isList) lists[key] = [v.value];
      else fields[key] = engine.shortest(v.value);
    } else if (v.type === 'array' && key === 'inlet') {
      // [[t, c], ...]: the option's text t:c,... for the form's field.
      const steps = [];
      for (const pair of v.items) {
        const numbers = pair.type === 'array' && pair.items.length === 2 &&
          pair.items.every((item) => (item.type === 'integer' || item.type === 'float') && Number.isFinite(item.value));
        if (!numbers) return refuse('--inlet must be "t1:c1,..." or an array of [t, c] pairs of finite numbers');
        steps.push(pair.items.map((item) => engine.shortest(item.value)).join(':'));
      }
      const text = steps.join(',');
      const error = engine.set(key, text);
      if (error) return refuse(error);
      fields[key] = text;
    } else if (v.type === 'array') {
      if (!isList) return refuse(`--${key} takes one value, not an array`);
      const values = [];
      for (const item of v.items) {
        if (item.type !== 'integer' && item.type !== 'float') {
          return refuse(`--${key} must be an array of numbers or a value-list string`);
        }
        // A time of inf is the kit's steady state, which only a plume has: the
        // 1-D case check refuses it, and the page's map is drawn at a
        // finite time; any other non-finite value the reader refuses.
        if (key === 't' && item.value === Infinity) return { error: '--t must be a finite number' };
        if (!Number.isFinite(item.value)) {
          return refuse(key === 't' ? '--t must hold finite numbers or inf (the steady state)'
                                    : `--${key} must hold finite numbers`);
        }
        const refusal = numberRefusal(engine, key, item);
        if (refusal) return refuse(refusal);
        values.push(item.value);
      }
      lists[key] = values;
    } else {
      return refuse(`--${key} must be a number or a string`);
    }
  }
  return { fields, x: lists.x ?? [], t: lists.t ?? [], y: lists.y ?? [], z: lists.z ?? [] };
}
