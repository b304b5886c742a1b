// Validates one .glb or .gltf file: prints every reported issue, one per line
// ("ERROR CODE pointer: message"), then a summary "errors N warnings N", and exits with
// status 0 when there are no errors, 2 when there are, 1 when the file cannot be read.
'use strict';
const fs = require('fs');
const validator = require('gltf-validator');

const file = process.argv[2];
if (!file) {
  console.error('usage: node validate-gltf.js FILE');
  process.exit(1);
}
let bytes;
try {
  bytes = new Uint8Array(fs.readFileSync(file));
} catch (e) {
  console.error(`${file}: ${e.message}`);
  process.exit(1);
}
const severities = ['ERROR', 'WARNING', 'INFO', 'HINT'];
validator.validateBytes(bytes, { maxIssues: 100 }).then((report) => {
  for (const m of report.issues.messages) {
    console.log(`${severities[m.severity]} ${m.code} ${m.pointer || ''}: ${m.message}`);
  }
  console.log(`errors ${report.issues.numErrors} warnings ${report.issues.numWarnings}`);
  process.exit(report.issues.numErrors === 0 ? 0 : 2);
}, (e) => {
  console.error(`${file}: ${e}`);
  process.exit(1);
});
