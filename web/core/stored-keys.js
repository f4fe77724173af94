// The keys of what the pages keep in local storage. The spellings are those earlier
// versions stored under; they never change.
export const STORED_KEYS = Object.freeze({
  lastArticle: 'lastArticle',
  lastArticleTime: 'lastArticleTime',
  lastArticleFolder: 'lastArticleFolder',
  articleFile: 'articleFile',
  articleUnsaved: 'articleUnsaved',
  gzhTheme: 'gzhTheme',
  codeblockSettings: 'codeblockSettings',
  customImageHosts: 'customImageHosts',
  wechatImageCdnPrefix: 'wechatImageCdnPrefix',
  wechatApiBase: 'wechatApiBase',
  articleStyle: 'articleStyle',
  unsavedArticleIdentity: 'unsavedArticleIdentity',
  imageHostChoice: 'imageHostChoice',
  pdfPaper: 'pdfPaper',
  embedWebPictures: 'embedWebPictures',
});
