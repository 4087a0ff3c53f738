// A program's output in a scrolling box: whole where it is short, and drawn
// as it is scrolled where it is long (an index listing of 1,000,000 lines is
// some 40 MB of text, which a browser lays out in seconds): the box holds
// room for the lines, and only the lines in view, and some either side, are
// text in it.
import { decodeOutput } from "./cp437.js";

// Outputs of more lines than this are drawn as they are scrolled.
const WHOLE_UP_TO = 2000;
const MARGIN = 50;
const ROOM_AT_MOST = 4e6;

const drawn = new WeakMap();

// Where each line of the bytes starts, and the end.
function lineStarts(bytes) {
  let count = 1;
  for (let i = 0; i < bytes.length; ++i) if (bytes[i] === 0x0a) ++count;
  const starts = new Uint32Array(count + 1);
  let n = 1;
  for (let i = 0; i < bytes.length; ++i) if (bytes[i] === 0x0a) starts[n++] = i + 1;
  starts[n] = bytes.length;
  return starts;
}

export function showLongText(box, bytes) {
  const old = drawn.get(box);
  if (old) box.removeEventListener("scroll", old.onScroll);
  drawn.delete(box);
  const starts = bytes.length > WHOLE_UP_TO * 20 ? lineStarts(bytes) : null;
  const lines = starts ? starts.length - 1 : 0;
  if (!starts || lines <= WHOLE_UP_TO) {
    box.textContent = decodeOutput(bytes);
    return;
  }
  box.replaceChildren();
  const room = document.createElement("div");
  room.className = "room";
  const slice = document.createElement("div");
  slice.className = "slice";
  room.append(slice);
  box.append(room);
  const height = parseFloat(getComputedStyle(box).lineHeight) || 16;
  // The room is no taller than every engine lays out (Firefox stops near
  // 17,000,000 px): where the lines would take more, the box's scrolling
  // maps onto them in proportion.
  const roomHeight = Math.min(lines * height, ROOM_AT_MOST);
  room.style.height = `${roomHeight}px`;
  let shown = -1;
  const draw = () => {
    const visible = Math.ceil(box.clientHeight / height);
    const fraction = Math.min(1, box.scrollTop / Math.max(1, roomHeight - box.clientHeight));
    const top = Math.round(fraction * Math.max(0, lines - visible));
    if (top === shown) return;
    shown = top;
    const first = Math.max(0, top - MARGIN);
    const last = Math.min(lines, top + visible + MARGIN);
    slice.style.top = `${box.scrollTop - (top - first) * height}px`;
    slice.textContent = decodeOutput(bytes.subarray(starts[first], starts[last]));
  };
  let pending = false;
  const onScroll = () => {
    if (pending) return;
    pending = true;
    requestAnimationFrame(() => {
      pending = false;
      draw();
    });
  };
  box.addEventListener("scroll", onScroll);
  drawn.set(box, { onScroll });
  draw();
}
