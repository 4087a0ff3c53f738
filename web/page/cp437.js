// The board's bytes as text and back: a DOS code page (437). Bytes 0x80 to
// 0xFF show as the code page's glyphs; LF ends a line, CR LF too (kept as the
// line's own end); a lone CR, which vok-setup does not take as a line end,
// stays in its line as a CR (the editor shows it as its mark, as every
// control byte). Every byte comes back as it was, and an edit changes only
// the lines edited.

const HIGH =
  "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»" +
  "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀" +
  "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0";

// The picture of a CR, which the page once showed a lone CR as: taken as a
// CR, should a text of that time be pasted or restored.
const CR_PICTURE = "\u240d";

// The byte of each UTF-16 code unit that shows one at or above 0x80; -1
// for the others.
const BYTE_OF_UNIT = new Int16Array(0x10000).fill(-1);
for (let i = 0; i < 128; ++i) BYTE_OF_UNIT[HIGH.charCodeAt(i)] = 0x80 + i;
BYTE_OF_UNIT[CR_PICTURE.charCodeAt(0)] = 0x0d;

// The UTF-16 code unit that shows each byte (every glyph is one).
const UNIT = new Uint16Array(256);
for (let byte = 0; byte < 256; ++byte)
  UNIT[byte] = byte >= 0x80 ? HIGH.charCodeAt(byte - 0x80) : byte;
const UTF16 = new TextDecoder("utf-16le");

// Bytes as text, each byte its glyph; CR and LF as they are (for the
// programs' output, whose line ends are CR LF).
export function decodeOutput(bytes) {
  const units = new Uint16Array(bytes.length);
  for (let i = 0; i < bytes.length; ++i) units[i] = UNIT[bytes[i]];
  return UTF16.decode(units);
}

// A file as the editor's text and the line end of each of its lines ("\r\n",
// "\n", or "" for the last, which no line end closes), with its bytes.
// Decoded whole, at the browser's speed, and then cut at its line feeds: a
// CR before one is its line's end, any other stays in the line, a lone CR.
export function decodeFile(bytes) {
  const lines = decodeOutput(bytes).split("\n");
  const ends = new Array(lines.length);
  for (let i = 0; i < lines.length - 1; ++i) {
    if (lines[i].endsWith("\r")) {
      lines[i] = lines[i].slice(0, -1);
      ends[i] = "\r\n";
    } else {
      ends[i] = "\n";
    }
  }
  ends[lines.length - 1] = "";
  return { text: lines.join("\n"), lines, ends, bytes };
}

// The line end that lines new to a file get: the file's most common one.
function usualEnd(original) {
  let crlf = 0;
  let lf = 0;
  for (const end of original.ends) {
    if (end === "\r\n") ++crlf;
    else if (end === "\n") ++lf;
  }
  return lf > crlf ? "\n" : "\r\n";
}

// For each line of `now`, the index of the line of `before` that it is
// unedited, or -1: the lines that both share at the start and at the end, and
// between them the longest common run of lines.
function matchLines(before, now) {
  const match = new Array(now.length).fill(-1);
  let head = 0;
  while (head < before.length && head < now.length && before[head] === now[head]) {
    match[head] = head;
    ++head;
  }
  let tail = 0;
  while (
    tail < before.length - head &&
    tail < now.length - head &&
    before[before.length - 1 - tail] === now[now.length - 1 - tail]
  ) {
    match[now.length - 1 - tail] = before.length - 1 - tail;
    ++tail;
  }
  const a = before.slice(head, before.length - tail);
  const b = now.slice(head, now.length - tail);
  if (a.length === 0 || b.length === 0 || a.length * b.length > 4e6) return match;
  const width = b.length + 1;
  const common = new Uint32Array((a.length + 1) * width);
  for (let i = a.length - 1; i >= 0; --i) {
    for (let j = b.length - 1; j >= 0; --j) {
      common[i * width + j] =
        a[i] === b[j]
          ? common[(i + 1) * width + j + 1] + 1
          : Math.max(common[(i + 1) * width + j], common[i * width + j + 1]);
    }
  }
  for (let i = 0, j = 0; i < a.length && j < b.length;) {
    if (a[i] === b[j]) {
      match[head + j] = head + i;
      ++i;
      ++j;
    } else if (common[(i + 1) * width + j] >= common[i * width + j + 1]) {
      ++i;
    } else {
      ++j;
    }
  }
  return match;
}

// The editor's lines as the file's bytes: unedited lines with their own
// line ends, edited and new ones with the file's usual one. An unedited line
// is its bytes in the file opened, copied as they are (each byte is one
// character of its text): a keystroke in a file of megabytes encodes only
// the lines edited. `unmapped` gets each character that the code page lacks
// (written as "?"), with its line.
export function encodeFile(lines, original) {
  const before = original ?? { lines: [""], ends: [""], bytes: null };
  const match = matchLines(before.lines, lines);
  const fresh = usualEnd(before);
  // Where each line of the file opened starts among its bytes.
  const starts = new Uint32Array(before.lines.length);
  for (let i = 1; i < starts.length; ++i) {
    starts[i] = starts[i - 1] + before.lines[i - 1].length + before.ends[i - 1].length;
  }
  // A character is at most a byte, a line end at most two.
  let length = 0;
  for (const line of lines) length += line.length + 2;
  const out = new Uint8Array(length);
  let n = 0;
  const unmapped = [];
  lines.forEach((line, number) => {
    const was = match[number];
    if (was >= 0 && before.bytes) {
      out.set(before.bytes.subarray(starts[was], starts[was] + line.length), n);
      n += line.length;
    } else {
      for (let i = 0; i < line.length; ++i) {
        const unit = line.charCodeAt(i);
        const byte = unit < 0x80 ? unit : BYTE_OF_UNIT[unit];
        if (byte >= 0) {
          out[n++] = byte;
          continue;
        }
        const ch = String.fromCodePoint(line.codePointAt(i));
        i += ch.length - 1;
        out[n++] = 0x3f;
        unmapped.push({ line: number + 1, ch });
      }
    }
    if (number === lines.length - 1) return;
    const end = was >= 0 && before.ends[was] !== "" ? before.ends[was] : fresh;
    for (let i = 0; i < end.length; ++i) out[n++] = end.charCodeAt(i);
  });
  return { bytes: out.slice(0, n), unmapped };
}
