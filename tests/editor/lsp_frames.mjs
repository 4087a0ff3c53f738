// The language server protocol's frames, for the tests and the benchmark
// that speak to `vok-config lsp`: a header with the body's length, a blank
// line, the body.

// A message (or a body given as a string) in its frame.
export const frame = (message) => {
  const body = Buffer.from(typeof message === "string" ? message : JSON.stringify(message));
  return Buffer.concat([Buffer.from(`Content-Length: ${body.length}\r\n\r\n`), body]);
};

// The messages of whole frames at the start of `bytes`, and the bytes left
// after the last of them.
function split(bytes) {
  const messages = [];
  let rest = bytes;
  for (;;) {
    const end = rest.indexOf("\r\n\r\n");
    if (end < 0) break;
    const length = Number(/Content-Length: (\d+)/.exec(rest.subarray(0, end).toString())[1]);
    if (rest.length < end + 4 + length) break;
    messages.push(JSON.parse(rest.subarray(end + 4, end + 4 + length).toString()));
    rest = rest.subarray(end + 4 + length);
  }
  return { messages, rest };
}

// Every message of all that a server wrote.
export const messagesOf = (bytes) => split(bytes).messages;

// Calls `handle` with each message that the stream brings, in order, as
// soon as its frame is whole.
export function onMessages(stream, handle) {
  let pending = Buffer.alloc(0);
  stream.on("data", (chunk) => {
    const { messages, rest } = split(Buffer.concat([pending, chunk]));
    pending = rest;
    for (const message of messages) handle(message);
  });
}
