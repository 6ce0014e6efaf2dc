// The program's pictures (the drawing's frame, a box) as elements of the
// page: read by the browser's XML reader, as a viewer reads the file.
const reader = new DOMParser();

// The <svg> element of picture `text`; null when it is no picture.
export function pictureElement(text) {
  const root = reader.parseFromString(text, 'image/svg+xml').documentElement;
  return root && root.localName === 'svg' ? document.importNode(root, true) : null;
}
