// The browser's program run by node for the tests: the host's files under /host, started in the host's working
// folder (so relative paths mean what they mean to the desktop build), its environment as the program's, and the
// wasm and data read from beside this file (node 20 has a fetch, which emscripten would use on a path).
var Module = typeof Module !== 'undefined' ? Module : {};
(function () {
  var fs = require('fs');
  var path = require('path');
  Module['locateFile'] = function (name) { return path.join(__dirname, name); };
  Module['wasmBinary'] = fs.readFileSync(path.join(__dirname, 'tollix_node.wasm'));
  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    FS.mkdir('/host');
    FS.mount(NODEFS, { root: '/' }, '/host');
    FS.chdir('/host' + process.cwd());
    for (var k in process.env) ENV[k] = process.env[k];
  });
})();
