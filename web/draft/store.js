// What publishing keeps in data.db, per account (AppID): the WeChat address of each
// uploaded body image and the media_id of each uploaded cover, by the SHA-256 of the
// picture's bytes, and the media_id of the draft each article made, by the article's key,
// with the title and time it was last saved under. An account is the AppID with the API
// base when that is not WeChat's own (wechatAccountKey). A draft whose adding timed out
// is noted, so that the next publish looks for it before adding another.

export const draftDatabase = 'sqlite:data.db';

export const draftTables = [
  `CREATE TABLE IF NOT EXISTS DraftImage (
    account TEXT NOT NULL, hash TEXT NOT NULL, url TEXT NOT NULL, PRIMARY KEY (account, hash));`,
  `CREATE TABLE IF NOT EXISTS DraftCover (
    account TEXT NOT NULL, hash TEXT NOT NULL, mediaId TEXT NOT NULL, PRIMARY KEY (account, hash));`,
  `CREATE TABLE IF NOT EXISTS DraftArticle (
    account TEXT NOT NULL, articleKey TEXT NOT NULL, mediaId TEXT NOT NULL, PRIMARY KEY (account, articleKey));`,
  `CREATE TABLE IF NOT EXISTS DraftArticleNote (
    account TEXT NOT NULL, articleKey TEXT NOT NULL, title TEXT NOT NULL, savedAt INTEGER NOT NULL,
    PRIMARY KEY (account, articleKey));`,
  `CREATE TABLE IF NOT EXISTS DraftPendingAdd (
    account TEXT NOT NULL, articleKey TEXT NOT NULL, title TEXT NOT NULL, thumbMediaId TEXT NOT NULL,
    since INTEGER NOT NULL, PRIMARY KEY (account, articleKey));`,
];

// The key a draft is kept by: the article's file when it has one, else the identity
// of the article without a file (core/article-identity.js), never its title.
export function articleKey(file, identity) {
  return file ? `file:${file}` : `article:${identity}`;
}

// "《标题》（2026-12-15 06:40 保存）": the draft an update will replace, as the dialog names it.
export function draftNoteText(note, timeZoneOffsetMinutes = new Date(note.savedAt).getTimezoneOffset()) {
  const when = note.savedAt > 0
    ? new Date(note.savedAt - timeZoneOffsetMinutes * 60000).toISOString().slice(0, 16).replace('T', ' ') : '时间不明';
  return `《${note.title || '（标题不明）'}》（${when} 保存）`;
}

// `invoke(command, args)` is the bridge's invokeCommand. Opens the database and makes
// its tables before the first use.
export async function openDraftStore(invoke, account) {
  await invoke('openDatabase', { db: draftDatabase });
  for (const statement of draftTables) await invoke('executeStatement', { db: draftDatabase, query: statement, values: [] });
  const run = (query, values) => invoke('executeStatement', { db: draftDatabase, query, values });
  const one = async (query, values, column) => {
    const rows = await invoke('selectRows', { db: draftDatabase, query, values });
    const value = Array.isArray(rows) && rows.length > 0 ? rows[0][column] : null;
    return typeof value === 'string' && value !== '' ? value : null;
  };
  const table = (name, key, column) => ({
    get: (id) => one(`SELECT ${column} FROM ${name} WHERE account = ? AND ${key} = ?`, [account, id], column),
    keep: (id, value) => run(`INSERT OR REPLACE INTO ${name} (account, ${key}, ${column}) VALUES (?, ?, ?)`, [account, id, value]),
    forget: (id) => run(`DELETE FROM ${name} WHERE account = ? AND ${key} = ?`, [account, id]),
  });
  const row = async (query, values) => {
    const rows = await invoke('selectRows', { db: draftDatabase, query, values });
    return Array.isArray(rows) && rows.length > 0 ? rows[0] : null;
  };
  const images = table('DraftImage', 'hash', 'url');
  const covers = table('DraftCover', 'hash', 'mediaId');
  const drafts = table('DraftArticle', 'articleKey', 'mediaId');
  return {
    imageUrl: images.get, keepImageUrl: images.keep,
    coverId: covers.get, keepCoverId: covers.keep, forgetCoverId: covers.forget,
    draftId: drafts.get, forgetImageUrl: images.forget,
    // The draft made for the article, noted with its title and the time (ms) it was saved.
    async keepDraftId(key, mediaId, title = '') {
      await drafts.keep(key, mediaId);
      await run('INSERT OR REPLACE INTO DraftArticleNote (account, articleKey, title, savedAt) VALUES (?, ?, ?, ?)',
        [account, key, String(title), Date.now()]);
    },
    async forgetDraftId(key) {
      await drafts.forget(key);
      await run('DELETE FROM DraftArticleNote WHERE account = ? AND articleKey = ?', [account, key]);
    },
    // { mediaId, title, savedAt } of the draft the article made, or null.
    async draftNote(key) {
      const found = await row(`SELECT d.mediaId AS mediaId, n.title AS title, n.savedAt AS savedAt FROM DraftArticle d
        LEFT JOIN DraftArticleNote n ON n.account = d.account AND n.articleKey = d.articleKey
        WHERE d.account = ? AND d.articleKey = ?`, [account, key]);
      if (!found || typeof found.mediaId !== 'string') return null;
      return { mediaId: found.mediaId, title: typeof found.title === 'string' ? found.title : '', savedAt: Number(found.savedAt) || 0 };
    },
    // { title, thumbMediaId, since } of an add that timed out, or null.
    async pendingAdd(key) {
      const found = await row('SELECT title, thumbMediaId, since FROM DraftPendingAdd WHERE account = ? AND articleKey = ?', [account, key]);
      return found ? { title: String(found.title), thumbMediaId: String(found.thumbMediaId), since: Number(found.since) || 0 } : null;
    },
    keepPendingAdd: (key, pending) => run(
      'INSERT OR REPLACE INTO DraftPendingAdd (account, articleKey, title, thumbMediaId, since) VALUES (?, ?, ?, ?, ?)',
      [account, key, pending.title, pending.thumbMediaId, pending.since]),
    forgetPendingAdd: (key) => run('DELETE FROM DraftPendingAdd WHERE account = ? AND articleKey = ?', [account, key]),
  };
}
