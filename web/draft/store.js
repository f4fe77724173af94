// What publishing keeps in data.db, per account (AppID): the WeChat address of each
// uploaded body image and the media_id of each uploaded cover, by the SHA-256 of the
// picture's bytes, and the media_id of the draft each article made, by the article's key.

export const draftDatabase = 'sqlite:data.db';

export const draftTables = [
  `CREATE TABLE IF NOT EXISTS DraftImage (
    account TEXT NOT NULL, hash TEXT NOT NULL, url TEXT NOT NULL, PRIMARY KEY (account, hash));`,
  `CREATE TABLE IF NOT EXISTS DraftCover (
    account TEXT NOT NULL, hash TEXT NOT NULL, mediaId TEXT NOT NULL, PRIMARY KEY (account, hash));`,
  `CREATE TABLE IF NOT EXISTS DraftArticle (
    account TEXT NOT NULL, articleKey TEXT NOT NULL, mediaId TEXT NOT NULL, PRIMARY KEY (account, articleKey));`,
];

// The key a draft is kept by: the article's file when it has one, else its title.
export function articleKey(file, title) {
  return file ? `file:${file}` : `title:${title}`;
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
  const images = table('DraftImage', 'hash', 'url');
  const covers = table('DraftCover', 'hash', 'mediaId');
  const drafts = table('DraftArticle', 'articleKey', 'mediaId');
  return {
    imageUrl: images.get, keepImageUrl: images.keep,
    coverId: covers.get, keepCoverId: covers.keep, forgetCoverId: covers.forget,
    draftId: drafts.get, keepDraftId: drafts.keep, forgetDraftId: drafts.forget,
  };
}
