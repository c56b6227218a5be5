// Sound entry points the client game's start-up, frame and shutdown call.
#pragma once

void SND_FadeIn();
void SND_CgInit();
void SND_CgShutdown();
void SND_UnpauseAndFadeIn();
void SND_FadeOutAndPause();
