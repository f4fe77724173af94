// The text of a front-matter field, as JavaScript's String() gives it (a list joins its
// items with commas, nested lists flattened), but bounded. YAML aliases share one value
// among many places, so a header of a few hundred bytes can name a list whose text runs
// to gigabytes; such a field is refused, which the conversion reports as a header it
// cannot read.

export const FIELD_TEXT_LIMIT = 100000;
export const FIELD_VALUE_LIMIT = 10000;

export function boundedFieldText(value) {
  let values = 0;
  let length = 0;
  const refuse = () => {
    throw new Error('front matter field too large');
  };
  const textOf = (item) => {
    values += 1;
    if (values > FIELD_VALUE_LIMIT) refuse();
    let text;
    if (Array.isArray(item)) {
      text = item.map((inner) => (inner === null || inner === undefined ? '' : textOf(inner))).join(',');
    } else {
      text = String(item);
    }
    length += text.length;
    if (length > FIELD_TEXT_LIMIT) refuse();
    return text;
  };
  return textOf(value);
}
