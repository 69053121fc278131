// Linked into the browser's program with --js-library: what SDL's own JavaScript calls (resuming the audio
// context at the first gesture, calling back into the program) is not seen by the linker, so it is asked for here.
mergeInto(LibraryManager.library, {
  tollix_page_link__deps: ['$autoResumeAudioContext', '$dynCall'],
  tollix_page_link: function () {},
});
