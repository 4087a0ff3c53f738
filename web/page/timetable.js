// The day's events as a 24-hour timetable: each event a mark at its time,
// labelled with its type, number and o option, in an SVG picture whose text
// alternative lists the same. The picture is drawn at the size it is shown,
// its labels text of the page over it, in the page's own text size (so they
// grow with zoom), each label in the first lane where it overlaps no other;
// a legend says what the two colours of mark are.
const SVG = "http://www.w3.org/2000/svg";
const GAP = 8;

function svg(name, attributes, text) {
  const element = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
  if (text !== undefined) element.textContent = text;
  return element;
}

// Each label's lane: the first whose labels so far end left of it.
export function lanesOf(spans) {
  const ends = [];
  return spans.map(([from, to]) => {
    let lane = ends.findIndex((end) => end + GAP <= from);
    if (lane < 0) lane = ends.push(-Infinity) - 1;
    ends[lane] = to;
    return lane;
  });
}

// A label over the picture, at (x, y) of its top left: text of the page
// (not of the picture), hidden from screen readers, which read the
// picture's text alternative.
function label(box, text, className) {
  const span = document.createElement("span");
  span.className = className;
  span.setAttribute("aria-hidden", "true");
  span.textContent = text;
  box.append(span);
  return span;
}

function place(span, x, y) {
  span.style.left = `${x}px`;
  span.style.top = `${y}px`;
}

function draw(picture, events, shown) {
  const box = picture.parentElement;
  picture.replaceChildren();
  for (const old of box.querySelectorAll("span")) old.remove();
  const width = Math.max(box.clientWidth, 200);
  const font = parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;
  const line = Math.ceil(font * 1.3);
  // Room for half of "24:00" beyond each end of the axis.
  const left = Math.ceil(font * 1.6);
  const span = width - 2 * left;
  const at = (minutes) => left + (span * minutes) / (24 * 60);
  // Labels measured as drawn, then set in lanes from left to right.
  const order = events
    .map((event, i) => ({ event, i, minutes: event.hour * 60 + event.minute }))
    .sort((a, b) => a.minutes - b.minutes || a.i - b.i);
  const labels = order.map(({ event, minutes }) => {
    const text = label(box, `${shown(event.type)} ${event.number}${event.o ? " o" : ""}`, "event");
    const length = text.offsetWidth;
    const x = Math.max(Math.min(at(minutes) + 3, width - length - 1), 1);
    return { text, x, length, mark: at(minutes), o: event.o };
  });
  const lanes = lanesOf(labels.map(({ x, length }) => [x, x + length]));
  const laneCount = labels.length === 0 ? 0 : Math.max(...lanes) + 1;
  const axis = (laneCount + 1) * line;
  const height = axis + 2 * line;
  picture.setAttribute("viewBox", `0 0 ${width} ${height}`);
  picture.setAttribute("height", String(height));
  picture.append(svg("line", { x1: left, y1: axis, x2: left + span, y2: axis, class: "axis" }));
  const step = span < 24 * font ? 6 : 3;
  for (let hour = 0; hour <= 24; hour += step) {
    const x = at(hour * 60);
    picture.append(svg("line", { x1: x, y1: axis - 4, x2: x, y2: axis + 4, class: "axis" }));
    const hourLabel = label(box, `${hour}:00`, "hour");
    place(hourLabel, x - hourLabel.offsetWidth / 2, axis + 6);
  }
  labels.forEach(({ text, x, mark, o }, k) => {
    const top = lanes[k] * line + line / 2;
    place(text, x, top);
    picture.append(svg("line", { x1: mark, y1: top + line, x2: mark, y2: axis, class: "stem" }));
    picture.append(svg("circle", { cx: mark, cy: axis, r: 4, class: o ? "mark o" : "mark" }));
  });
}

const drawn = new WeakMap();

export function drawTimetable(picture, alternative, events, shown) {
  if (!drawn.has(picture)) {
    // Drawn again at each change of the width it is shown at.
    let width = 0;
    new ResizeObserver(() => {
      const now = picture.parentElement.clientWidth;
      if (now === width) return;
      width = now;
      const last = drawn.get(picture);
      draw(picture, last.events, last.shown);
    }).observe(picture.parentElement);
  }
  drawn.set(picture, { events, shown });
  draw(picture, events, shown);
  const said = events.map((event) => {
    const time = `${event.hour}:${String(event.minute).padStart(2, "0")}`;
    return (
      `${time} type ${shown(event.type)}, number ${event.number}` + (event.o ? ", o option" : "")
    );
  });
  alternative.textContent =
    said.length === 0 ? "No events." : `${said.length} events: ${said.join("; ")}.`;
}
