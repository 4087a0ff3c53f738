// The day's events as a 24-hour timetable: each event a mark at its time,
// labelled with its type, number and o option, in an SVG picture whose text
// alternative lists the same.
const SVG = "http://www.w3.org/2000/svg";
const WIDTH = 960;
const HEIGHT = 150;
const LEFT = 20;
const AXIS = 110;
const SPAN = WIDTH - 2 * LEFT;

function svg(name, attributes, text) {
  const element = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
  if (text !== undefined) element.textContent = text;
  return element;
}

export function drawTimetable(picture, alternative, events, shown) {
  picture.replaceChildren();
  picture.setAttribute("viewBox", `0 0 ${WIDTH} ${HEIGHT}`);
  picture.append(svg("line", { x1: LEFT, y1: AXIS, x2: LEFT + SPAN, y2: AXIS, class: "axis" }));
  for (let hour = 0; hour <= 24; hour += 3) {
    const x = LEFT + (SPAN * hour) / 24;
    picture.append(svg("line", { x1: x, y1: AXIS - 4, x2: x, y2: AXIS + 4, class: "axis" }));
    picture.append(svg("text", { x, y: AXIS + 20, "text-anchor": "middle" }, `${hour}:00`));
  }
  const said = [];
  events.forEach((event, i) => {
    const minutes = event.hour * 60 + event.minute;
    const x = LEFT + (SPAN * minutes) / (24 * 60);
    const y = 20 + (i % 4) * 22;
    const label = `${shown(event.type)} ${event.number}${event.o ? " o" : ""}`;
    picture.append(svg("line", { x1: x, y1: y + 4, x2: x, y2: AXIS, class: "stem" }));
    picture.append(svg("circle", { cx: x, cy: AXIS, r: 4, class: event.o ? "mark o" : "mark" }));
    picture.append(svg("text", { x: x + 3, y }, label));
    const time = `${event.hour}:${String(event.minute).padStart(2, "0")}`;
    said.push(
      `${time} type ${shown(event.type)}, number ${event.number}` + (event.o ? ", o option" : ""),
    );
  });
  alternative.textContent =
    said.length === 0 ? "No events." : `${said.length} events: ${said.join("; ")}.`;
}
