// The writer's own upload command: the host writes the picture to a temporary file,
// runs the command with that file's path as its last argument and takes the last
// non-empty line it prints as the address.

export const commandHost = Object.freeze({
  kind: 'command',
  label: '使用自定义命令上传',
  account: (choice) => choice.command.line,
  isSetUp: (choice) => String(choice.command.line || '').trim() !== '',
  upload(picture, choice, { bridge }) {
    return bridge.runUploadCommand(choice.command.line, picture.bytes, picture.extension);
  },
});
