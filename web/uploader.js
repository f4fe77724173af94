// Uploading pasted or dropped images to the WeChat material library. Filled in with
// the image-host feature; loaded already so the editor page's script list is final.
