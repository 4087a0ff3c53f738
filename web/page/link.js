// A link that holds a startup file: the page's own address, and after its
// "#" (which a browser sends to no server, and keeps in the page) the file's
// name and its bytes in base64url. Opened, the page takes the file from the
// link as if it were opened here, with nothing uploaded or fetched.

// Files larger than this make no link: its address would be longer than
// browsers and mail keep whole.
export const LINK_AT_MOST = 32 << 10;

function base64url(bytes) {
  let binary = "";
  for (let at = 0; at < bytes.length; at += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
  }
  return btoa(binary).replaceAll("+", "-").replaceAll("/", "_").replace(/=+$/, "");
}

// The link to the page that holds the file, or null when the file is too
// large for one.
export function linkTo(name, bytes) {
  if (bytes.length > LINK_AT_MOST) return null;
  const page = location.href.replace(/#.*$/, "");
  return `${page}#${encodeURIComponent(name)}=${base64url(bytes)}`;
}

// The file that a fragment holds, as { name, bytes }, or null where it holds
// none.
export function fileOfFragment(fragment) {
  const found = /^#([^=]+)=([A-Za-z0-9_-]*)$/.exec(fragment);
  if (!found) return null;
  try {
    const binary = atob(found[2].replaceAll("-", "+").replaceAll("_", "/"));
    return {
      name: decodeURIComponent(found[1]),
      bytes: Uint8Array.from(binary, (c) => c.charCodeAt(0)),
    };
  } catch {
    return null;
  }
}
