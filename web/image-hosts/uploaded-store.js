// What each host already holds, in data.db: the address of every picture uploaded, by
// host, account and the SHA-256 of its bytes, so no picture is uploaded twice. A row is
// written only once the host has the picture, so a failed run leaves nothing false.

export const hostedDatabase = 'sqlite:data.db';

const createTable = `CREATE TABLE IF NOT EXISTS HostedImage (
  host TEXT NOT NULL, account TEXT NOT NULL, hash TEXT NOT NULL, url TEXT NOT NULL,
  PRIMARY KEY (host, account, hash));`;

// `invoke` is the bridge's invokeCommand.
export async function openHostedImages(invoke) {
  await invoke('openDatabase', { db: hostedDatabase });
  await invoke('executeStatement', { db: hostedDatabase, query: createTable, values: [] });
  return {
    async address(host, account, hash) {
      const rows = await invoke('selectRows', {
        db: hostedDatabase, query: 'SELECT url FROM HostedImage WHERE host = ? AND account = ? AND hash = ?',
        values: [host, account, hash],
      });
      const url = Array.isArray(rows) && rows.length > 0 ? rows[0].url : null;
      return typeof url === 'string' && url !== '' ? url : null;
    },
    keep(host, account, hash, url) {
      return invoke('executeStatement', {
        db: hostedDatabase,
        query: 'INSERT OR REPLACE INTO HostedImage (host, account, hash, url) VALUES (?, ?, ?, ?)',
        values: [host, account, hash, url],
      });
    },
  };
}
