// Standard Base64 (with padding, no line breaks) and data addresses built from it. Works
// in pages and workers alike.

// The Base64 text of an array of byte values, a Uint8Array or an ArrayBuffer.
export function bytesToBase64(bytes) {
  const view = bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : bytes;
  if (view instanceof Uint8Array && typeof view.toBase64 === 'function') return view.toBase64();
  // String.fromCharCode takes its bytes as arguments: a slice at a time stays within
  // the engine's limit on arguments.
  const chunkSize = 0x8000;
  let binary = '';
  for (let start = 0; start < view.length; start += chunkSize) {
    const chunk = view instanceof Uint8Array
      ? view.subarray(start, start + chunkSize)
      : view.slice(start, start + chunkSize);
    binary += String.fromCharCode.apply(null, chunk);
  }
  return btoa(binary);
}

// The bytes that Base64 text stands for; white space in it is ignored. Throws on text
// that is not Base64.
export function base64ToBytes(text) {
  const binary = atob(text.replace(/\s+/g, ''));
  return Uint8Array.from(binary, (ch) => ch.charCodeAt(0));
}

// The UTF-8 text that Base64 text stands for; throws on text that is not Base64.
export function base64ToText(text) {
  return new TextDecoder().decode(base64ToBytes(text));
}

// "data:<type>;base64,<bytes>".
export function base64DataAddress(type, bytes) {
  return `data:${type};base64,${bytesToBase64(bytes)}`;
}
