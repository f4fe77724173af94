// One publish of the article to the draft box, its steps in order: the token, every
// image not yet on WeChat's image host, the cover, then the draft (a new one, or the
// update of the one this article made last time). What was uploaded is kept by the
// hash of its bytes as soon as WeChat answers, so a failed publish leaves only what the
// next one can use. The services come in as arguments; node tests give stand-ins.

import { contentImageSources, replaceContentImages } from './content.js';
import { PublishError, WechatApiError } from '../wechat/errors.js';

// Body images uploaded at the same time.
export const uploadConcurrency = 4;

// Runs `work(item)` over the items, at most `limit` at once. The first failure stops
// the start of further items; it is thrown once the ones under way have settled.
export async function runLimited(items, limit, work) {
  let next = 0;
  let failure = null;
  const lane = async () => {
    while (failure === null && next < items.length) {
      const item = items[next++];
      try {
        await work(item);
      } catch (error) {
        if (failure === null) failure = { error };
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, items.length) }, lane));
  if (failure) throw failure.error;
}

// The writer pressed "取消": the publish stopped between two steps.
export class PublishCancelled extends Error {
  constructor() {
    super('cancelled');
    this.name = 'PublishCancelled';
  }
}

export function isUnknownMedia(error) {
  return error instanceof WechatApiError && error.code === 40007;
}

// An address as an error text shows it: data addresses are long.
export function shownAddress(address) {
  return address.length > 80 ? `${address.slice(0, 60)}…` : address;
}

// The draft's article record. Empty optional fields are left out, so WeChat applies its
// own defaults (the digest is then the start of the text).
export function draftArticle(fields, content, thumbMediaId, comments) {
  const article = { title: fields.title };
  if (fields.author) article.author = fields.author;
  if (fields.digest) article.digest = fields.digest;
  article.content = content;
  if (fields.source) article.content_source_url = fields.source;
  article.thumb_media_id = thumbMediaId;
  article.need_open_comment = comments ? 1 : 0;
  article.only_fans_can_comment = 0;
  return article;
}

// input: { html (the WeChat copy), fields (fields.js), comments, articleKey }
// services: {
//   api        draft api (api.js) with prepare() for the token,
//   store      kept addresses and ids (store.js),
//   needsUpload(address)   whether an image of the copy is off WeChat's image host,
//   placeOf(address)       where the Markdown names it, {line (0-based), written}, or null,
//   readImage(address)     -> {bytes, type},
//   hash(bytes)            -> hex SHA-256,
//   fitBodyImage(image), fitCover(image) -> {bytes, type, name} WeChat takes,
//   cancelled()            whether the writer asked to stop (optional) }
// onStep(text) is told each step. Completes with { mediaId, updated, replaced, uploaded }.
export async function publishDraft(input, services, onStep = () => {}) {
  const { api, store } = services;
  // Checked before each step: a step under way (one call) ends as it will.
  const stopIfCancelled = () => {
    if (services.cancelled?.()) throw new PublishCancelled();
  };
  onStep('获取凭证');
  await api.prepare();
  stopIfCancelled();

  const sources = contentImageSources(input.html).filter((address) => services.needsUpload(address));
  const addresses = new Map();
  const byHash = new Map();
  // Pictures whose address came from data.db rather than from this publish's uploads,
  // by hash, with what renews them should WeChat refuse the address.
  const reused = new Map();
  let done = 0;
  let uploaded = 0;
  if (sources.length > 0) onStep(`上传图片 0 / ${sources.length}`);
  await runLimited(sources, uploadConcurrency, async (address) => {
    stopIfCancelled();
    const failed = (reason) => {
      const place = services.placeOf(address);
      const where = place ? `第 ${place.line + 1} 行的图片 ${shownAddress(place.written)}` : `图片 ${shownAddress(address)}`;
      return new PublishError(`${where} ${reason}`);
    };
    let image;
    try {
      image = await services.readImage(address);
    } catch (error) {
      throw failed(`无法读取：${reasonOf(error)}`);
    }
    const hash = await services.hash(image.bytes);
    const upload = async () => {
      let file;
      try {
        file = await services.fitBodyImage(image);
      } catch (error) {
        throw failed(`无法转成公众号接受的图片：${reasonOf(error)}`);
      }
      const url = await api.uploadBodyImage(file);
      await store.keepImageUrl(hash, url);
      uploaded += 1;
      return url;
    };
    // Two addresses of one picture (a file and its data copy) share one upload.
    if (!byHash.has(hash)) {
      byHash.set(hash, (async () => {
        const kept = await store.imageUrl(hash);
        if (!kept) return upload();
        reused.set(hash, upload);
        return kept;
      })());
    }
    addresses.set(address, { hash, url: await byHash.get(hash) });
    done += 1;
    onStep(`上传图片 ${done} / ${sources.length}`);
  });

  stopIfCancelled();
  onStep('上传封面');
  let cover;
  try {
    cover = await services.readImage(input.fields.cover);
  } catch (error) {
    throw new PublishError(`封面图片 ${shownAddress(input.fields.cover)} 无法读取：${reasonOf(error)}`);
  }
  const coverHash = await services.hash(cover.bytes);
  let thumb = await store.coverId(coverHash);
  let freshCover = false;
  const uploadCover = async () => {
    let file;
    try {
      file = await services.fitCover(cover);
    } catch (error) {
      throw new PublishError(`封面图片 ${shownAddress(input.fields.cover)} 无法转成公众号接受的图片：${reasonOf(error)}`);
    }
    const mediaId = await api.addCover(file);
    await store.keepCoverId(coverHash, mediaId);
    freshCover = true;
    uploaded += 1;
    return mediaId;
  };
  if (!thumb) thumb = await uploadCover();
  // A kept cover may have been deleted from the material library since.
  const renewCover = async () => {
    await store.forgetCoverId(coverHash);
    thumb = await uploadCover();
  };

  stopIfCancelled();
  onStep('保存草稿');
  const article = () => {
    const content = replaceContentImages(input.html, new Map([...addresses].map(([address, { url }]) => [address, url])));
    return draftArticle(input.fields, content, thumb, input.comments);
  };
  const result = (mediaId, updated, replaced) => ({ mediaId, updated, replaced, uploaded });
  const addNew = async (replaced) => {
    const since = Date.now();
    let mediaId;
    try {
      mediaId = await api.addDraft(article());
    } catch (error) {
      // WeChat may still make the draft after the time-out: the next publish looks for it.
      if (error?.timedOut) {
        await store.keepPendingAdd(input.articleKey, { title: input.fields.title, thumbMediaId: thumb, since });
      }
      throw error;
    }
    await store.keepDraftId(input.articleKey, mediaId, input.fields.title);
    return result(mediaId, false, replaced);
  };
  const update = async (mediaId) => {
    await api.updateDraft(mediaId, article());
    await store.keepDraftId(input.articleKey, mediaId, input.fields.title);
    return result(mediaId, true, false);
  };
  // 40007 names either the draft (published or deleted) or the cover as unknown.
  const unlessUnknown = async (attempt) => {
    try {
      return await attempt();
    } catch (error) {
      if (!isUnknownMedia(error)) throw error;
      return null;
    }
  };

  const pending = await store.pendingAdd(input.articleKey);
  if (pending) {
    const found = await findTimedOutDraft(api, pending);
    if (found) await store.keepDraftId(input.articleKey, found, pending.title);
    await store.forgetPendingAdd(input.articleKey);
  }
  const save = async () => {
    const kept = await store.draftId(input.articleKey);
    if (kept) {
      const updated = await unlessUnknown(() => update(kept));
      if (updated) return updated;
      if (freshCover) {
        await store.forgetDraftId(input.articleKey);
        return addNew(true);
      }
      const added = await unlessUnknown(() => addNew(true));
      if (added) return added;
      await renewCover();
      const retried = await unlessUnknown(() => update(kept));
      if (retried) return retried;
      await store.forgetDraftId(input.articleKey);
      return addNew(true);
    }
    if (freshCover) return addNew(false);
    const added = await unlessUnknown(() => addNew(false));
    if (added) return added;
    await renewCover();
    return addNew(false);
  };

  try {
    return await save();
  } catch (error) {
    // A kept address WeChat no longer takes (the picture was removed from its image host,
    // say) would fail every later publish the same way: it is forgotten, the picture
    // uploaded again, and the draft saved once more.
    if (!isRefusedContent(error) || reused.size === 0) throw error;
    onStep('重新上传图片');
    const renewed = new Map();
    await runLimited([...reused], uploadConcurrency, async ([hash, upload]) => {
      await store.forgetImageUrl(hash);
      renewed.set(hash, await upload());
    });
    for (const [address, { hash }] of addresses) {
      if (renewed.has(hash)) addresses.set(address, { hash, url: renewed.get(hash) });
    }
    onStep('保存草稿');
    return save();
  }
}

export function isRefusedContent(error) {
  return error instanceof WechatApiError && error.code === 45166;
}

// How long before the add was sent a draft found for it may have been saved: WeChat's
// clock and this computer's may differ.
export const clockSlackMs = 10 * 60 * 1000;

// The media_id of the draft an add that timed out made after all, or null: the newest
// of the box with its title and cover, saved since the add was sent.
export async function findTimedOutDraft(api, pending) {
  const drafts = await api.recentDrafts();
  const found = drafts.find((draft) => draft.title === pending.title && draft.thumbMediaId === pending.thumbMediaId
    && draft.updateTime * 1000 >= pending.since - clockSlackMs);
  return found ? found.mediaId : null;
}

export function reasonOf(error) {
  return String(error && error.message !== undefined ? error.message : error).replace(/^Error: /, '');
}
