// WeChat's material library, as before this folder existed: the uploader's own path.

export const gzhHost = Object.freeze({
  kind: 'gzh',
  label: '上传到公众号图床',
  // WeChat's uploader keeps its own records (the draft publish's); its errors are its own.
  cachesUploads: false,
  isSetUp: () => true,
});
