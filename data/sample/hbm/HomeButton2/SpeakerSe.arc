home-button menu archive SpeakerSe.arc for the host's menu library, which reads none of it
