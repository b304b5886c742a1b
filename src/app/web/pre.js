// Runs before the game's main: the stored settings folder lives in the browser's persistent
// storage (IndexedDB), read in before main starts so that the stored level is there at once.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir('/settings');
  FS.mount(IDBFS, {}, '/settings');
  addRunDependency('settings');
  FS.syncfs(true, function (error) {
    if (error) console.error('error: cannot read the stored settings: ' + error);
    removeRunDependency('settings');
  });
});
