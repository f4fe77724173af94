// Keeps one article element and changes only the blocks whose HTML changed, so the
// engine styles, lays out and paints only those, and unchanged blocks keep their
// elements, typeset formulas and loaded images. The article's HTML stays exactly what
// parsing the whole HTML into a fresh element gives.
//
// The converter gives the article's HTML in parts (one per segment of the text). Parts
// are gathered into groups, each parsed on its own. That gives the same nodes as parsing
// the whole only where the HTML parser is back in its first state after a group: no
// element left open, no formatting element to reopen, not inside a table, a comment or
// raw text. A marker element parsed right after the group's HTML shows it: it lands as
// the last child at the top only in that state. Groups grow until they pass.
//
// Formulas: the typesetter finds a formula in a run of text that no element breaks. Two
// groups may meet only where an element stands on one side of the meeting (at most
// with white space beside it), so no formula spans two groups, and typesetting the new
// groups alone finds what typesetting the whole article finds. The typesetter replaces
// text nodes, so each group's nodes are found again afterwards from the nodes that it
// never touches: elements and white space.
//
// createArticlePatcher(hooks) with
//   hooks.prepare(holders, removedNodes)   new nodes before any is in the page (images);
//                                           returns a function run once they are in it,
//                                           which returns a map of nodes it swapped
//   hooks.forget(nodes)                     nodes taken out of the article (formulas)
//   hooks.typeset(containers)               typesets formulas within the containers
// gives { render(article, parts), patch(article, parts) }: render fills the article
// anew; patch changes it in place and returns false where it cannot (render then).

export function createArticlePatcher(hooks) {
  const groupsOf = new WeakMap();
  const inert = document.implementation.createHTMLDocument('');
  const MARKER = '<i data-group-end=""></i>';
  // Gathering more parts than this into one group, the rest of the article is one group.
  const MAX_GATHER = 8;

  function parse(html) {
    const holder = inert.createElement('section');
    holder.innerHTML = html + MARKER;
    const last = holder.lastChild;
    const closed = last !== null && last.nodeType === 1 && last.localName === 'i'
      && last.attributes.length === 1 && last.hasAttribute('data-group-end') && last.firstChild === null;
    if (closed) {
      last.remove();
    } else {
      holder.innerHTML = html;
    }
    return { holder, closed };
  }

  const isBlockElement = (node) => node !== null && node !== undefined && node.nodeType === 1
    && node.localName !== 'br' && node.localName !== 'wbr';
  const isWhiteText = (node) => node !== null && node !== undefined && node.nodeType === 3 && !/\S/.test(node.data);
  // Untouched by the typesetter.
  const isStable = (node) => isBlockElement(node) || isWhiteText(node);

  function boundedEnd(nodes) {
    if (nodes.length === 0) return true;
    const last = nodes[nodes.length - 1];
    return isBlockElement(last) || (isWhiteText(last) && isBlockElement(nodes[nodes.length - 2]));
  }

  function boundedStart(nodes) {
    if (nodes.length === 0) return true;
    return isBlockElement(nodes[0]) || (isWhiteText(nodes[0]) && isBlockElement(nodes[1]));
  }

  const startsWithElement = (html) => /^\s*<(?!(?:br|wbr)[\s/>])[a-zA-Z]/i.test(html);

  // Nodes the typesetter would join across containers (line breaks, comments).
  const joinsText = (node) => node.nodeType === 8 || (node.nodeType === 1 && !isBlockElement(node));

  // Groups of `parts`, each with its parsed nodes.
  function makeGroups(parts) {
    const groups = [];
    let index = 0;
    while (index < parts.length) {
      let html = parts[index];
      let end = index + 1;
      let parsed = parse(html);
      while (end < parts.length
        && !(parsed.closed && (boundedEnd([...parsed.holder.childNodes]) || startsWithElement(parts[end])))) {
        if (end - index >= MAX_GATHER) {
          html = parts.slice(index).join('');
          end = parts.length;
        } else {
          html += parts[end];
          end += 1;
        }
        parsed = parse(html);
      }
      groups.push({ html, nodes: [...parsed.holder.childNodes], closed: parsed.closed, holder: parsed.holder });
      index = end;
    }
    return groups;
  }

  // Whether groups may stand side by side, and each but the last is closed. Empty
  // groups (a part of reference definitions only) stand between nothing.
  function fitTogether(groups) {
    const filled = groups.filter((group) => group.nodes.length > 0);
    if (groups.some((group, index) => !group.closed && index < groups.length - 1)) return false;
    for (let index = 0; index + 1 < filled.length; index += 1) {
      if (!boundedEnd(filled[index].nodes) && !boundedStart(filled[index + 1].nodes)) return false;
    }
    return true;
  }

  function lastNodeBefore(groups, index) {
    for (let at = index - 1; at >= 0; at -= 1) {
      const { nodes } = groups[at];
      if (nodes.length > 0) return nodes[nodes.length - 1];
    }
    return null;
  }

  function firstNodeAfter(groups, index) {
    for (let at = index + 1; at < groups.length; at += 1) {
      if (groups[at].nodes.length > 0) return groups[at].nodes[0];
    }
    return null;
  }

  // Finds each new group's nodes again after typesetting, from the stable nodes at the
  // meetings of groups.
  function settle(article, groups, from, to) {
    for (let index = from; index < to; index += 1) {
      const group = groups[index];
      delete group.holder;
      if (group.nodes.length === 0) continue;
      let first = group.nodes[0];
      let last = group.nodes[group.nodes.length - 1];
      if (!isStable(first) || first.parentNode !== article) {
        const before = lastNodeBefore(groups, index);
        first = before ? before.nextSibling : article.firstChild;
      }
      if (!isStable(last) || last.parentNode !== article) {
        const after = firstNodeAfter(groups, index);
        last = after ? after.previousSibling : article.lastChild;
      }
      const nodes = [];
      for (let node = first; node; node = node.nextSibling) {
        nodes.push(node);
        if (node === last) break;
      }
      group.nodes = nodes;
    }
  }

  function swapped(groups, replacements) {
    if (!replacements || replacements.size === 0) return;
    for (const group of groups) group.nodes = group.nodes.map((node) => replacements.get(node) || node);
  }

  function render(article, parts) {
    const groups = makeGroups(parts);
    const nodes = [];
    groupsOf.delete(article);
    if (!fitTogether(groups)) {
      const { holder } = parse(parts.join(''));
      const finish = hooks.prepare([holder], [...article.childNodes]);
      hooks.forget([...article.childNodes]);
      article.replaceChildren(...holder.childNodes);
      finish();
      hooks.typeset([article]);
      return;
    }
    const removed = [...article.childNodes];
    const finish = hooks.prepare(groups.map((group) => group.holder), removed);
    hooks.forget(removed);
    for (const group of groups) {
      group.nodes = [...group.holder.childNodes];
      nodes.push(...group.nodes);
    }
    article.replaceChildren(...nodes);
    swapped(groups, finish());
    hooks.typeset([article]);
    settle(article, groups, 0, groups.length);
    groupsOf.set(article, groups);
  }

  // Index after the parts from `start` whose HTML is `html`, going forward; -1 if none.
  function matchForward(html, parts, start, limit) {
    let offset = 0;
    let index = start;
    while (offset < html.length && index < limit) {
      if (!html.startsWith(parts[index], offset)) return -1;
      offset += parts[index].length;
      index += 1;
      if (parts[index - 1].length === 0) return -1;
    }
    return offset === html.length && index > start ? index : -1;
  }

  // Index of the first of the parts ending at `end` whose HTML is `html`; -1 if none.
  function matchBackward(html, parts, end, limit) {
    let remaining = html.length;
    let index = end;
    while (remaining > 0 && index > limit) {
      const part = parts[index - 1];
      if (part.length === 0 || remaining < part.length || !html.startsWith(part, remaining - part.length)) return -1;
      remaining -= part.length;
      index -= 1;
    }
    return remaining === 0 && index < end ? index : -1;
  }

  function patch(article, parts) {
    const old = groupsOf.get(article);
    if (!old || old.some((group) => group.nodes.some((node) => node.parentNode !== article))) return false;
    // Kept at the start and at the end.
    let keptStart = 0;
    let partStart = 0;
    while (keptStart < old.length) {
      const end = matchForward(old[keptStart].html, parts, partStart, parts.length);
      if (end < 0 || (!old[keptStart].closed && end < parts.length)) break;
      partStart = end;
      keptStart += 1;
    }
    let keptEnd = old.length;
    let partEnd = parts.length;
    while (keptEnd > keptStart) {
      const start = matchBackward(old[keptEnd - 1].html, parts, partEnd, partStart);
      if (start < 0) break;
      partEnd = start;
      keptEnd -= 1;
    }
    const fresh = makeGroups(parts.slice(partStart, partEnd));
    const groups = [...old.slice(0, keptStart), ...fresh, ...old.slice(keptEnd)];
    if (!fitTogether(groups)) return false;
    const newNodes = fresh.flatMap((group) => group.nodes);
    if (newNodes.some(joinsText)) return false;

    const removed = old.slice(keptStart, keptEnd).flatMap((group) => group.nodes);
    const before = firstNodeAfter(groups, keptStart + fresh.length - 1);
    const finish = hooks.prepare(fresh.map((group) => group.holder), removed);
    hooks.forget(removed);
    for (const node of removed) node.remove();
    for (const group of fresh) {
      group.nodes = [...group.holder.childNodes];
      for (const node of group.nodes) article.insertBefore(node, before);
    }
    swapped(fresh, finish());
    if (fresh.length > 0) {
      hooks.typeset(fresh.flatMap((group) => group.nodes));
      settle(article, groups, keptStart, keptStart + fresh.length);
    }
    groupsOf.set(article, groups);
    return true;
  }

  return { render, patch, groupsOf };
}
